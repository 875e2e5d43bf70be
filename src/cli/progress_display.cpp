// Progress bar drawn with plain ANSI escapes: one line, rewritten in place with "\r" and erase-line.
#include "cli/progress_display.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "os/console.hpp"
#include "text/printable.hpp"

namespace veltane::cli {
namespace {

constexpr std::string_view erase_line = "\r\x1b[2K";
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view cyan = "\x1b[36m";
constexpr std::string_view reset = "\x1b[0m";

}  // namespace

std::uint64_t fraction_to_position(float fraction) {
  // Single precision on purpose: 0.29F × 100 is 29 in float but 28.99… in double.
  const float scaled = fraction * static_cast<float>(progress_bar_length);
  if (std::isnan(scaled) || scaled <= 0.0F) return 0;
  // 2^64 is exactly representable; anything at or above it saturates.
  constexpr float limit = 18446744073709551616.0F;
  if (scaled >= limit) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(scaled);
}

std::string render_bar_line(std::uint64_t position, std::uint64_t length, std::size_t width, Colour colour) {
  const double fraction =
      length == 0 ? 1.0 : static_cast<double>(std::min(position, length)) / static_cast<double>(length);
  const auto percent = static_cast<unsigned>(fraction * 100.0);
  const std::string tail = "] [" + std::to_string(percent) + "%]";

  // The bar takes whatever the fixed parts leave, as a "wide" bar does.
  const std::size_t fixed = 1 + tail.size();
  const std::size_t cells = width > fixed ? width - fixed : 0;
  const double fill = fraction * static_cast<double>(cells);
  const auto filled = std::min(static_cast<std::size_t>(fill), cells);
  const std::size_t head = (fill > 0.0 && filled < cells) ? 1 : 0;
  const std::size_t empty = cells - filled - head;

  std::string line = "[";
  if (colour == Colour::On && filled + head > 0) line += green;
  line.append(filled, '#');
  line.append(head, '>');
  if (colour == Colour::On && filled + head > 0) line += reset;
  if (colour == Colour::On && empty > 0) line += cyan;
  line.append(empty, '-');
  if (colour == Colour::On && empty > 0) line += reset;
  line += tail;
  return line;
}

std::size_t terminal_width(int fd) {
  const std::size_t columns = os::terminal_columns(fd);
  return columns > 0 ? columns : 80;
}

std::size_t bar_width(std::size_t columns) {
  return columns > 2 ? columns - 2 : 1;
}

ProgressDisplay::ProgressDisplay(std::FILE* stream, Visibility visibility, Colour colour)
    : stream_(stream), visibility_(visibility), colour_(colour) {}

ProgressDisplay::~ProgressDisplay() {
  clear();
}

ProgressDisplay ProgressDisplay::for_stderr() {
  return ProgressDisplay(stderr, os::is_terminal(2) ? Visibility::Shown : Visibility::Hidden,
                         colour_from_environment());
}

void ProgressDisplay::println(std::string_view text) {
  if (visibility_ == Visibility::Hidden) return;
  std::string bytes(erase_line);
  // Progress lines quote versions and names from the services.
  bytes += text::printable(text);
  bytes += '\n';
  write(bytes);
  drawn_ = false;
  draw();
}

void ProgressDisplay::set_position(std::uint64_t position) {
  position_ = position;
  draw();
}

void ProgressDisplay::tick() {
  draw();
}

void ProgressDisplay::clear() {
  if (visibility_ == Visibility::Hidden || !drawn_) return;
  write(erase_line);
  drawn_ = false;
}

void ProgressDisplay::draw() {
  if (visibility_ == Visibility::Hidden) return;
  std::string bytes(erase_line);
  bytes +=
      render_bar_line(position_, progress_bar_length, bar_width(terminal_width(::fileno(stream_))), colour_);
  write(bytes);
  drawn_ = true;
}

void ProgressDisplay::write(std::string_view bytes) {
  // A terminal that went away is no reason to stop the installation.
  std::fwrite(bytes.data(), 1, bytes.size(), stream_);
  std::fflush(stream_);
}

}  // namespace veltane::cli
