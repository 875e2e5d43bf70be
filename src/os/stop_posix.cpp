#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "os/stop.hpp"

namespace veltane::os {
namespace {

std::atomic<StopHandler> installed{nullptr};
static_assert(std::atomic<StopHandler>::is_always_lock_free);

void on_signal(int number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  // A terminal's Ctrl-C reaches the whole foreground group.
  const bool sent_to_group = info != nullptr && info->si_code == SI_KERNEL;
  if (const StopHandler handler = installed.load(); handler != nullptr) handler(number, sent_to_group);
  errno = saved_errno;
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

static_assert(stop_interrupt == SIGINT && stop_terminate == SIGTERM);

void install_stop_handlers(StopHandler handler) {
  installed.store(handler);
  handle(SIGINT);
  handle(SIGTERM);
}

void forward_stop(ProcessId child, int number) noexcept {
  ::kill(child, number);
}

void exit_now(int status) noexcept {
  ::_exit(status);
}

Notifier::Notifier() {
  int fds[2] = {-1, -1};
  // Close-on-exec: a started server must not inherit them.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  // The handler must never block on a full pipe; one pending byte is enough to wake the thread.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  read_fd_ = fds[0];
  write_fd_ = fds[1];
}

Notifier::~Notifier() {
  ::close(read_fd_);
  ::close(write_fd_);
}

void Notifier::notify() noexcept {
  const char byte = 1;
  const ssize_t ignored = ::write(write_fd_, &byte, 1);  // a full pipe already holds a wake-up
  (void)ignored;
}

bool Notifier::wait() noexcept {
  while (true) {
    char byte = 0;
    const ssize_t got = ::read(read_fd_, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got > 0;
  }
}

}  // namespace veltane::os
