// The installation task: picks the mode, resolves the shared selection and runs one installer.
#pragma once

#include "install/installation_result.hpp"
#include "install/request.hpp"
#include "runtime/progress.hpp"

namespace veltane::install {

// Installs what `request` asks for. Blocks until done, so a front end runs it on a thread of its own and
// shows the reports that arrive through `progress` (fractions from 0 to 1 and finished lines, from this
// thread; runtime/progress_channel.hpp carries them across). Returns Installed, or NothingInstalled for an
// empty request. Throws InstallerError on failure, with the user's folder named when it explains the
// failure. Cancelling: runtime::interrupt::request_stop() (or SIGINT/SIGTERM) makes it throw
// interrupt::InterruptedError at its next step or transfer, after removing its temporary files; the files
// it has already put in place stay.
InstallationResult do_install(InstallRequest request, const runtime::Progress& progress);

}  // namespace veltane::install
