// Interruption by SIGINT or SIGTERM (on Windows Ctrl-C and the console closing, reported with the same
// numbers: os/stop.hpp): the signal only raises a flag; the code that waits or works notices it,
// throws InterruptedError and unwinds through its RAII owners, so temporary files disappear and the user's
// files stay as they were. The front end then reports the interruption and exits with 128 + the signal.
//
// How the rest of the program takes part:
// - Long waits call check() (or test requested()) and, when they block somewhere the flag cannot reach,
//   register a WakeUp that ends the wait from another thread. Every curl transfer already does: an
//   xferinfo callback set by services::Client::configure aborts it, and net::MultiHandle::poll is woken and
//   throws. Progress::report checks too, so every installer stops at its next step.
// - Nothing catches InterruptedError except the front end (and code that rethrows it unchanged).
// - A started child process that should outlive the installer's own work (the server of "server run")
//   is guarded by a ForwardToChild: while it lives, SIGINT and SIGTERM go to the child and do not
//   interrupt the installer, which keeps waiting for the child.
// - A second signal ends the process at once with the same status, after removing every temporary file
//   still registered (TemporaryFilesLock) and restoring the terminal: the user who insists gets neither a
//   wait for the unwinding nor half-written files. The end is carried out by the wake-up thread, not in
//   the handler, because it must take the lock that orders it against the creation and renaming of
//   temporary files on other threads (a lock a signal handler must not take).
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "os/process.hpp"

namespace veltane::runtime::interrupt {

// Deliberately neither an InstallerError nor a std::exception: handlers for failures must not turn it
// into an error line, and catch-alls that convert failures pass it by.
class InterruptedError {
 public:
  explicit InterruptedError(int signal_number) noexcept : signal_number_(signal_number) {}
  int signal_number() const noexcept { return signal_number_; }

 private:
  int signal_number_;
};

// Installs the SIGINT and SIGTERM handlers and the thread that runs the wake-ups. Once, at start-up.
void install_handlers();

// Whether SIGINT or SIGTERM has asked the installer to stop. Cheap (one atomic load); any thread.
bool requested() noexcept;
// The first signal received (SIGINT or SIGTERM), 0 when none.
int signal_number() noexcept;
// The exit status for an interrupted run: 128 + the signal (130 for SIGINT, 143 for SIGTERM).
int exit_status() noexcept;
// Throws InterruptedError when an interruption was requested.
void check();

// What Ctrl-C does, asked for by the program itself (the window's Cancel): the same flag and wake-ups, so
// the work unwinds the same way; a second request ends the process as a second Ctrl-C does.
void request() noexcept;
// Forgets an interruption once the work it stopped has unwound, so a window can start another
// installation. Only while no work that checks the flag is running.
void reset() noexcept;

// The line that reports an interruption (a literal with static storage), used by the front end and by
// the immediate exit on a second signal.
void set_interrupted_text(const char* text) noexcept;
// On standard error: clears the current terminal line (the progress bar) and shows the cursor when it
// is a terminal, then prints the interrupted line. Async-signal-safe.
void report() noexcept;

// Ends the process now with exit_status(): removes every registered temporary file, reports, exits. For
// an installation that does not unwind in time, and for the second signal.
[[noreturn]] void end_now() noexcept;

// Hold one while creating, renaming away or removing a temporary file, and register or unregister it
// under the same lock. end_now() takes that lock too, so it neither misses a file being created nor
// removes one that has just been renamed into place (its name could belong to a new file by then).
// Only short file-system calls may run under it.
class TemporaryFilesLock {
 public:
  TemporaryFilesLock();
  TemporaryFilesLock(const TemporaryFilesLock&) = delete;
  TemporaryFilesLock& operator=(const TemporaryFilesLock&) = delete;

  // The temporary file at `path` now exists.
  void add(const std::filesystem::path& path);
  // The temporary file at `path` is gone: removed, or renamed over its target.
  void remove(const std::filesystem::path& path);

 private:
  std::unique_lock<std::mutex> lock_;
};

// Calls `wake` once an interruption is requested (from the wake-up thread; at once when it already was),
// to end a wait that does not look at the flag by itself. `wake` must be quick, thread-safe, must not
// throw and must not create or destroy a WakeUp. After the destructor, `wake` is not running any more.
class WakeUp {
 public:
  explicit WakeUp(std::function<void()> wake);
  ~WakeUp();
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;

 private:
  std::function<void()> wake_;
};

// While alive, SIGINT and SIGTERM are passed on to `child` instead of interrupting the installer. A
// signal the terminal sent to the whole foreground group is not passed on (the child got it already).
// An interruption requested before the child was guarded is passed on at construction. One at a time.
class ForwardToChild {
 public:
  explicit ForwardToChild(os::ProcessId child) noexcept;
  ~ForwardToChild();
  ForwardToChild(const ForwardToChild&) = delete;
  ForwardToChild& operator=(const ForwardToChild&) = delete;
};

}  // namespace veltane::runtime::interrupt
