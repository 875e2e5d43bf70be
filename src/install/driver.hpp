// The installation task: picks the mode, resolves the shared selection and runs one installer.
#pragma once

#include "install/installation_result.hpp"
#include "install/request.hpp"
#include "runtime/progress.hpp"

namespace veltane::install {

// Runs on the installation thread; throws InstallerError on failure.
InstallationReport do_install(InstallRequest request, const runtime::Progress& progress);

}  // namespace veltane::install
