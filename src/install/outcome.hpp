// An installation carried to its end on the calling thread, with every way it can end as a value: for a
// front end that runs it on a thread of its own and shows the end once that thread is done.
#pragma once

#include <exception>
#include <optional>

#include "errors.hpp"
#include "install/installation_result.hpp"
#include "install/request.hpp"
#include "runtime/progress.hpp"

namespace veltane::install {

struct InstallationOutcome {
  std::optional<InstallationReport> report;
  std::optional<InstallerError> error;
  // Stopped by an interruption (runtime/interrupt.hpp); also a failure while stopping, which the stop
  // most likely caused. Nothing is half-written either way.
  bool interrupted = false;
  std::exception_ptr fault;  // anything else: a defect, not a failure to show as an error text
};

InstallationOutcome run_installation(InstallRequest request, const runtime::Progress& progress) noexcept;

}  // namespace veltane::install
