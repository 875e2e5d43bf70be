/*
 * Answers questions about the terminal straight from the descriptor and writes with plain system
 * calls, keeping no state, so nothing has to be prepared first.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "os/console.hpp"

namespace veltane::os {

void prepare_console() noexcept {}

bool is_terminal(int fd) noexcept {
  return ::isatty(fd) == 1;
}

std::size_t terminal_columns(int fd) noexcept {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

void write_unbuffered(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A write interrupted by a signal is retried; any other failure silently drops the rest.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace veltane::os
