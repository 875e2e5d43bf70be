// The Windows console: UTF-8 output code page, and virtual terminal processing for the control sequences.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "os/console.hpp"

namespace veltane::os {
namespace {

// Indexed by descriptor, so slot 0 stays unused. Both answers are false until prepare_console has
// run, which must therefore come before the first is_terminal call.
std::atomic<bool> sequences[3] = {false, false, false};

HANDLE standard_handle(int fd) {
  return GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode fails for a file or pipe, so redirected output yields false. A console that
// cannot process sequences refuses the new mode and yields false too.
bool enable_sequences(int fd) {
  HANDLE handle = standard_handle(fd);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

void prepare_console() noexcept {
  // Lines end in "\n" as everywhere else: consoles show them, and piped output matches other systems'.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  sequences[1].store(enable_sequences(1));
  sequences[2].store(enable_sequences(2));
}

bool is_terminal(int fd) noexcept {
  // Also keeps the array index below in range.
  if (fd != 1 && fd != 2) return false;
  return sequences[fd].load();
}

std::size_t terminal_columns(int fd) noexcept {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (fd != 1 && fd != 2) return 0;
  if (!GetConsoleScreenBufferInfo(standard_handle(fd), &info)) return 0;
  // The visible window counts, not the wider scroll buffer. Its edges are inclusive: Left 0 and
  // Right 119 make 120 columns.
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void write_unbuffered(int fd, std::string_view bytes) noexcept {
  HANDLE handle = standard_handle(fd);
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so long text goes out in pieces: 150000 bytes become 65536,
    // 65536 and 18928. The loop advances by what was really written.
    const DWORD chunk = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace veltane::os
