// The terminal the program writes to.
#pragma once

#include <cstddef>
#include <string_view>

namespace veltane::os {

// Once at start-up: on Windows, UTF-8 output and the terminal's control sequences (for the progress bar),
// where the console has them. Nothing to do elsewhere.
void prepare_console() noexcept;

// Whether descriptor 1 or 2 is a terminal that understands the control sequences the progress bar uses
// (carriage return, erase line, colours). A classic Windows console without them counts as none: the
// bar is left out there, the messages stay.
bool is_terminal(int fd) noexcept;

// Its width in columns, 0 when unknown.
std::size_t terminal_columns(int fd) noexcept;

// Writes all of `bytes` to descriptor 1 or 2 with no buffering and no locks: safe in a signal handler.
void write_unbuffered(int fd, std::string_view bytes) noexcept;

}  // namespace veltane::os
