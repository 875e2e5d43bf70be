// Requests to stop from outside: SIGINT and SIGTERM on POSIX systems; Ctrl-C, Ctrl-Break and the
// console being closed (or the user logging off, the system shutting down) on Windows.
#pragma once

#include "os/process.hpp"

namespace veltane::os {

// The numbers the requests are reported with, the POSIX signal numbers everywhere: exit statuses are 128
// plus them.
inline constexpr int stop_interrupt = 2;   // SIGINT, Ctrl-C, Ctrl-Break
inline constexpr int stop_terminate = 15;  // SIGTERM, console closed, log-off, shut-down

// Called for each request. POSIX: inside a signal handler, so only async-signal-safe calls;
// `sent_to_group` when the terminal sent it to the whole foreground group (a started program got it
// too). Windows: on the console's control thread; `sent_to_group` always (the console tells every
// program attached to it).
using StopHandler = void (*)(int number, bool sent_to_group) noexcept;

// Installs `handler` for both requests, except a signal the starting shell had ignored. Throws
// std::system_error.
void install_stop_handlers(StopHandler handler);

// Passes a request on to a started program (nothing to do on Windows: the console already did).
void forward_stop(ProcessId child, int number) noexcept;

// Ends the process at once with `status`: no destructors, no buffered output flushed.
[[noreturn]] void exit_now(int status) noexcept;

// From a stop handler to a waiting thread: notify() never blocks and is async-signal-safe; wait()
// returns once notified (several notifications may be seen as one), false when waiting failed.
class Notifier {
 public:
  Notifier();  // throws std::system_error
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  void notify() noexcept;
  bool wait() noexcept;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  void* event_ = nullptr;
};

}  // namespace veltane::os
