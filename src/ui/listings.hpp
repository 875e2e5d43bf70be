// The three listing commands: what can be installed, printed on standard output.
#pragma once

#include "install/installation_result.hpp"
#include "ui/command_line.hpp"

namespace veltane::ui {

install::InstallationResult list_game_versions(const GameVersionsCommand& command);
install::InstallationResult list_loader_versions(const LoaderVersionsCommand& command);
install::InstallationResult list_intermediary_generations(const IntermediaryGenerationsCommand& command);

}  // namespace veltane::ui
