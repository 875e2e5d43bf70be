// Listing commands (not wired to the services yet).
#include "ui/listings.hpp"

#include "errors.hpp"

namespace veltane::ui {

InstallationResult list_game_versions(const GameVersionsCommand&) {
  throw InstallerError("listing game versions is not available yet");
}
InstallationResult list_loader_versions(const LoaderVersionsCommand&) {
  throw InstallerError("listing loader versions is not available yet");
}
InstallationResult list_intermediary_generations(const IntermediaryGenerationsCommand&) {
  throw InstallerError("listing intermediary generations is not available yet");
}

}  // namespace veltane::ui
