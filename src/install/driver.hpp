// The installation task: picks the mode, resolves the shared selection and runs one installer.
#pragma once

#include "install/installation_result.hpp"
#include "install/request.hpp"
#include "runtime/progress_channel.hpp"

namespace veltane::ui {

// Runs on the installation thread; throws InstallerError on failure.
InstallationResult do_install(InstallRequest request, runtime::ProgressSender progress);

}  // namespace veltane::ui
