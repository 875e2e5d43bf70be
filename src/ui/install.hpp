// The installation task: picks the mode, resolves the shared selection and runs one installer.
#pragma once

#include "ui/command_line.hpp"
#include "ui/installation_result.hpp"
#include "ui/progress_channel.hpp"

namespace veltane::ui {

// Runs on the installation thread; throws InstallerError on failure.
InstallationResult do_install(CommandLine command_line, ProgressSender progress);

}  // namespace veltane::ui
