// Escaping of control characters and ill-formed UTF-8 in printed text.
#include "text/printable.hpp"

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace veltane::text {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Whether the well-formed sequence of `length` bytes at `at` is a control character.
bool is_control_at(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  // U+0080-U+009F are C2 80 - C2 9F.
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

unsigned code_point_of_control(std::string_view text, std::size_t at, std::size_t length) {
  return length == 1 ? static_cast<unsigned char>(text[at]) : static_cast<unsigned char>(text[at + 1]);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = scalar_length(text, at);
    if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
      out.append(replacement);  // a byte that starts no well-formed sequence
    } else if (is_control_at(text, at, length)) {
      out.append(fmt::format("\\u{:04x}", code_point_of_control(text, at, length)));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace veltane::text
