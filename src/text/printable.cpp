// Escaping of control characters, format characters and ill-formed UTF-8 in printed text.
#include "text/printable.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "text/utf8.hpp"

namespace veltane::text {

namespace {

// Rewrites text for display by walking it one sequence at a time: scalar_length gives the byte
// count, code_point_at turns those bytes into a code point, and the control and format checks
// decide whether it is copied or escaped. holds_format_character takes the same walk but only
// reports whether a format character occurs.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// General category Cf as of Unicode 15.1, as ranges of code points, in ascending order.
constexpr std::array<std::pair<char32_t, char32_t>, 21> format_ranges{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t length) {
  // Goes through unsigned char first, since a negative char would widen to a huge char32_t.
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
  };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      // E2 80 AE gives 0x2000 | 0x000 | 0x2E, which is U+202E.
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

bool is_format_character(char32_t code_point) {
  // Finds the first range that starts beyond the code point, so only the range before it can hold
  // the value. This relies on the table being ascending and without overlaps. For U+200C the
  // search stops at 0x202A, and the range before it, 0x200B to 0x200F, matches.
  const auto after = std::upper_bound(format_ranges.begin(), format_ranges.end(), code_point,
                                      [](char32_t value, const auto& range) { return value < range.first; });
  return after != format_ranges.begin() && code_point <= std::prev(after)->second;
}

bool holds_format_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = scalar_length(text, at);
    // A stray byte 0xAD also has length 1 and would otherwise pass for U+00AD.
    if (length > 1 && is_format_character(code_point_at(text, at, length))) return true;
    at += length;
  }
  return false;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = scalar_length(text, at);
    const char32_t code_point = code_point_at(text, at, length);
    // Must come before the control check: a stray byte 0x85 comes back as 0x85 and would be
    // escaped as a C1 control.
    if (length == 1 && code_point >= 0x80) {
      out.append(replacement);  // a byte that starts no well-formed sequence
    } else if (is_control(code_point) || is_format_character(code_point)) {
      out.append(code_point > 0xFFFF ? fmt::format("\\U{:08x}", static_cast<std::uint32_t>(code_point))
                                     : fmt::format("\\u{:04x}", static_cast<std::uint32_t>(code_point)));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace veltane::text
