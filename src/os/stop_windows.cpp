// Console control events on Windows. The handler runs on a thread the system starts for it; for the
// console being closed (and log-off, shut-down) the process ends as soon as the handler returns, so that
// handler waits there while the program unwinds and exits by itself.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

#include "os/stop.hpp"
#include "os/windows_error.hpp"

namespace veltane::os {
namespace {

std::atomic<StopHandler> installed{nullptr};

BOOL WINAPI on_control(DWORD event) {
  const StopHandler handler = installed.load();
  if (handler == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      handler(stop_interrupt, true);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      handler(stop_terminate, true);
      // Returning would end the process now; the system ends it anyway after a few seconds.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_stop_handlers(StopHandler handler) {
  installed.store(handler);
  if (!SetConsoleCtrlHandler(&on_control, TRUE))
    throw std::system_error(errno_from_windows(GetLastError()), std::generic_category());
}

void forward_stop(ProcessId, int) noexcept {}

void exit_now(int status) noexcept {
  _exit(status);
}

Notifier::Notifier() {
  event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event_ == nullptr) throw std::system_error(errno_from_windows(GetLastError()), std::generic_category());
}

Notifier::~Notifier() {
  CloseHandle(static_cast<HANDLE>(event_));
}

void Notifier::notify() noexcept {
  SetEvent(static_cast<HANDLE>(event_));
}

bool Notifier::wait() noexcept {
  return WaitForSingleObject(static_cast<HANDLE>(event_), INFINITE) == WAIT_OBJECT_0;
}

}  // namespace veltane::os
