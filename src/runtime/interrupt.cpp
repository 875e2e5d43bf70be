// The signal handler raises an atomic flag and writes one byte to a pipe; a thread reading that pipe runs
// the wake-ups, which may take locks and call libraries that a signal handler must not.
#include "runtime/interrupt.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace veltane::runtime::interrupt {
namespace {

// Lock-free atomics only: the handler reads and writes them.
std::atomic<int> first_signal{0};
std::atomic<int> signals_seen{0};
std::atomic<pid_t> forward_target{0};
std::atomic<const char*> interrupted_text{"Interrupted."};
std::atomic<bool> stderr_is_terminal{false};
std::atomic<int> wake_pipe_write{-1};
std::atomic<bool> reported{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Never destroyed: a second signal may end the process while statics are destroyed at exit.
struct TemporaryFiles {
  std::mutex mutex;
  std::vector<std::string> paths;
};

TemporaryFiles& temporary_files() {
  static TemporaryFiles* const instance = new TemporaryFiles();
  return *instance;
}

// Never destroyed: the wake-up thread may still use it while statics are destroyed at exit.
struct Registry {
  std::mutex mutex;
  std::vector<const std::function<void()>*> wakes;
};

Registry& registry() {
  static Registry* const instance = new Registry();
  return *instance;
}

void write_stderr(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void on_signal(int number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (const pid_t child = forward_target.load(); child > 0) {
    // A terminal's Ctrl-C reaches the whole foreground group, the child included.
    if (info == nullptr || info->si_code != SI_KERNEL) ::kill(child, number);
  } else {
    int none = 0;
    first_signal.compare_exchange_strong(none, number);
    signals_seen.fetch_add(1);
    // A second signal is carried out by the wake-up thread too (end_now), which may take locks.
    if (const int fd = wake_pipe_write.load(); fd >= 0) {
      const char byte = 1;
      const ssize_t ignored = ::write(fd, &byte, 1);  // a full pipe already holds a wake-up
      (void)ignored;
    }
  }
  errno = saved_errno;
}

void run_wake_ups(int read_fd) noexcept {
  while (true) {
    char byte = 0;
    const ssize_t got = ::read(read_fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // The user insists: no more waiting for the installation to unwind.
    if (signals_seen.load() > 1) end_now();
    std::lock_guard lock(registry().mutex);
    for (const auto* wake : registry().wakes) {
      try {
        (*wake)();
      } catch (...) {
        // A wake-up only shortens a wait; the flag is what counts.
      }
    }
  }
}

void handle(int number) {
  struct sigaction current {};
  if (::sigaction(number, nullptr, &current) != 0) throw std::system_error(errno, std::generic_category());
  // A shell that started us in the background with the signal ignored wants it to stay ignored.
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_sigaction = &on_signal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  if (::sigaction(number, &action, nullptr) != 0) throw std::system_error(errno, std::generic_category());
}

}  // namespace

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    stderr_is_terminal.store(::isatty(STDERR_FILENO) == 1);
    int fds[2] = {-1, -1};
    // Close-on-exec: a started server must not inherit them.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
    // The handler must never block on a full pipe; one pending byte is enough to wake the thread.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    std::thread(run_wake_ups, fds[0]).detach();
    wake_pipe_write.store(fds[1]);
    handle(SIGINT);
    handle(SIGTERM);
  });
}

bool requested() noexcept {
  return first_signal.load(std::memory_order_relaxed) != 0;
}

int signal_number() noexcept {
  return first_signal.load();
}

int exit_status() noexcept {
  const int number = first_signal.load();
  return 128 + (number != 0 ? number : SIGINT);
}

void check() {
  if (const int number = first_signal.load(); number != 0) throw InterruptedError(number);
}

void set_interrupted_text(const char* text) noexcept {
  interrupted_text.store(text);
}

void report() noexcept {
  // The front end and a second signal may both get here; the user sees one line.
  if (reported.exchange(true)) return;
  // Carriage return and erase-line remove the bar (and the terminal's "^C" echo); show the cursor.
  if (stderr_is_terminal.load()) write_stderr("\r\x1b[2K\x1b[?25h");
  const char* text = interrupted_text.load();
  write_stderr(std::string_view(text, std::strlen(text)));
  write_stderr("\n");
}

void end_now() noexcept {
  // Held until the process is gone: no other thread creates or renames a temporary file meanwhile.
  temporary_files().mutex.lock();
  for (const std::string& path : temporary_files().paths) ::unlink(path.c_str());
  report();
  ::_exit(exit_status());
}

TemporaryFilesLock::TemporaryFilesLock() : lock_(temporary_files().mutex) {}

void TemporaryFilesLock::add(const std::string& path) {
  temporary_files().paths.push_back(path);
}

void TemporaryFilesLock::remove(const std::string& path) {
  auto& paths = temporary_files().paths;
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

WakeUp::WakeUp(std::function<void()> wake) : wake_(std::move(wake)) {
  std::lock_guard lock(registry().mutex);
  registry().wakes.push_back(&wake_);
  // The byte for an earlier signal may already have been consumed.
  if (requested()) wake_();
}

WakeUp::~WakeUp() {
  std::lock_guard lock(registry().mutex);
  auto& wakes = registry().wakes;
  wakes.erase(std::remove(wakes.begin(), wakes.end(), &wake_), wakes.end());
}

ForwardToChild::ForwardToChild(pid_t child) noexcept {
  forward_target.store(child);
  // Stored first: a signal arriving now is either forwarded by the handler or seen here.
  if (const int number = first_signal.load(); number != 0) ::kill(child, number);
}

ForwardToChild::~ForwardToChild() {
  forward_target.store(0);
}

}  // namespace veltane::runtime::interrupt
