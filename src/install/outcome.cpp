// Every end of an installation as a value.
#include "install/outcome.hpp"

#include <utility>

#include "install/driver.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::install {

// Runs do_install and turns a returned report or a thrown exception into a field of the outcome,
// so that the caller reads values and needs no handlers.
InstallationOutcome run_installation(InstallRequest request, const runtime::Progress& progress) noexcept {
  namespace interrupt = runtime::interrupt;
  InstallationOutcome outcome;
  try {
    outcome.report = do_install(std::move(request), progress);
  } catch (const InstallerError& error) {
    if (interrupt::requested()) {
      outcome.interrupted = true;
    } else {
      outcome.error = error;
    }
  } catch (const interrupt::InterruptedError&) {
    outcome.interrupted = true;
  } catch (...) {
    // Holds the exception itself, so it outlives this handler and can be rethrown later, on
    // another thread too.
    outcome.fault = std::current_exception();
  }
  return outcome;
}

}  // namespace veltane::install
