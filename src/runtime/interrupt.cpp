// The stop handler (os/stop.hpp) raises an atomic flag and notifies a thread, which runs the wake-ups: they
// may take locks and call libraries that a signal handler must not.
#include "runtime/interrupt.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "os/console.hpp"
#include "os/file.hpp"
#include "os/stop.hpp"

namespace veltane::runtime::interrupt {
namespace {

// Lock-free atomics only: the handler reads and writes them.
std::atomic<int> first_signal{0};
std::atomic<int> signals_seen{0};
std::atomic<os::ProcessId> forward_target{0};
std::atomic<const char*> interrupted_text{"Interrupted."};
std::atomic<bool> stderr_is_terminal{false};
std::atomic<os::Notifier*> wake_notifier{nullptr};
std::atomic<bool> reported{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<os::ProcessId>::is_always_lock_free &&
              std::atomic<os::Notifier*>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Never destroyed: a second signal may end the process while statics are destroyed at exit.
struct TemporaryFiles {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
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

void on_stop(int number, bool sent_to_group) noexcept {
  if (const os::ProcessId child = forward_target.load(); child > 0) {
    // A terminal's Ctrl-C reaches the whole foreground group, the child included.
    if (!sent_to_group) os::forward_stop(child, number);
  } else {
    int none = 0;
    first_signal.compare_exchange_strong(none, number);
    signals_seen.fetch_add(1);
    // A second signal is carried out by the wake-up thread too (end_now), which may take locks.
    if (os::Notifier* notifier = wake_notifier.load(); notifier != nullptr) notifier->notify();
  }
}

void run_wake_ups(os::Notifier* notifier) noexcept {
  while (notifier->wait()) {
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

}  // namespace

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    stderr_is_terminal.store(os::is_terminal(2));
    // Never destroyed: the wake-up thread waits on it until the process ends.
    auto* notifier = new os::Notifier();
    std::thread(run_wake_ups, notifier).detach();
    wake_notifier.store(notifier);
    os::install_stop_handlers(&on_stop);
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
  return 128 + (number != 0 ? number : os::stop_interrupt);
}

void check() {
  if (const int number = first_signal.load(); number != 0) throw InterruptedError(number);
}

void request() noexcept {
  on_stop(os::stop_interrupt, false);
}

void reset() noexcept {
  first_signal.store(0);
  signals_seen.store(0);
  reported.store(false);
}

void set_interrupted_text(const char* text) noexcept {
  interrupted_text.store(text);
}

void report() noexcept {
  // The front end and a second signal may both get here; the user sees one line.
  if (reported.exchange(true)) return;
  // Carriage return and erase-line remove the bar (and the terminal's "^C" echo); show the cursor.
  if (stderr_is_terminal.load()) os::write_unbuffered(2, "\r\x1b[2K\x1b[?25h");
  const char* text = interrupted_text.load();
  os::write_unbuffered(2, std::string_view(text, std::strlen(text)));
  os::write_unbuffered(2, "\n");
}

void end_now() noexcept {
  // Held until the process is gone: no other thread creates or renames a temporary file meanwhile.
  temporary_files().mutex.lock();
  for (const auto& path : temporary_files().paths) os::remove_file(path);
  report();
  os::exit_now(exit_status());
}

TemporaryFilesLock::TemporaryFilesLock() : lock_(temporary_files().mutex) {}

void TemporaryFilesLock::add(const std::filesystem::path& path) {
  temporary_files().paths.push_back(path);
}

void TemporaryFilesLock::remove(const std::filesystem::path& path) {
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

ForwardToChild::ForwardToChild(os::ProcessId child) noexcept {
  forward_target.store(child);
  // Stored first: a signal arriving now is either forwarded by the handler or seen here.
  if (const int number = first_signal.load(); number != 0) os::forward_stop(child, number);
}

ForwardToChild::~ForwardToChild() {
  forward_target.store(0);
}

}  // namespace veltane::runtime::interrupt
