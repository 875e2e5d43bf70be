// The terminal progress bar on standard error, with progress lines printed above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/colour.hpp"

namespace veltane::cli {

inline constexpr std::uint64_t progress_bar_length = 100;

// A report's fraction as a bar position: fraction × 100 in single precision, truncated; below zero
// (and NaN) gives 0, beyond the integer range gives its maximum.
std::uint64_t fraction_to_position(float fraction);

using runtime::Colour;

// "[" bar "] [" percent "%]", exactly `width` columns when the terminal is wide enough. The bar shows
// '#' for filled cells, '>' for the leading cell and '-' for the rest (filled green, unfilled cyan);
// positions beyond the length display as 100%.
std::string render_bar_line(std::uint64_t position, std::uint64_t length, std::size_t width, Colour colour);

// Columns of the terminal behind `fd`, or 80 when it cannot be told.
std::size_t terminal_width(int fd);

// Columns the bar line takes on a terminal `columns` wide: two fewer, so that the "^C" a terminal echoes
// after the bar fits on its line instead of wrapping the bar onto a line that clearing would not reach.
std::size_t bar_width(std::size_t columns);

using runtime::colour_from_environment;

class ProgressDisplay {
 public:
  enum class Visibility { Hidden, Shown };

  // A hidden display writes nothing at all, not even the lines printed above it.
  ProgressDisplay(std::FILE* stream, Visibility visibility, Colour colour = Colour::On);
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Standard error, shown only when it is a terminal, coloured unless the environment says otherwise.
  static ProgressDisplay for_stderr();

  void println(std::string_view text);
  void set_position(std::uint64_t position);
  // Redraws the bar; called on the redraw tick even without news, so a resized terminal is followed.
  void tick();
  // Removes the bar from the terminal; printing a line or ticking afterwards draws it again.
  void clear();

 private:
  void draw();
  void write(std::string_view bytes);

  std::FILE* stream_;
  Visibility visibility_;
  Colour colour_;
  std::uint64_t position_ = 0;
  bool drawn_ = false;
};

}  // namespace veltane::cli
