// Installation driver (installers not wired yet).
#include "ui/install.hpp"

#include "errors.hpp"

namespace veltane::ui {

InstallationResult do_install(CommandLine command_line, ProgressSender /*progress*/) {
  if (!command_line.client && !command_line.server && !command_line.mmc) return InstallationResult::NothingInstalled;
  throw InstallerError("installing is not available yet");
}

}  // namespace veltane::ui
