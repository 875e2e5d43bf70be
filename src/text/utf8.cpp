// UTF-8 checks and stepping by Unicode scalar value (RFC 3629, table 3-7 of the Unicode standard).
#include "text/utf8.hpp"

namespace veltane::text {

namespace {

// Measures the well-formed UTF-8 sequence at a position. Validation stops at the first failure,
// while scalar_length turns a failure into a step of one byte so that callers can go on.
bool in(unsigned char byte, unsigned low, unsigned high) {
  return byte >= low && byte <= high;
}

// 0 when no valid sequence starts at `at`.
std::size_t valid_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  // Read without a check, so `at` must be below text.size().
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) return left >= 2 && in(byte(1), 0x80, 0xBF) ? 2 : 0;
  if (in(lead, 0xE0, 0xEF)) {
    if (left < 3) return 0;
    // E0 80 would be an overlong form and ED A0 a surrogate, so both are refused.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(lead, 0xF0, 0xF4)) {
    if (left < 4) return 0;
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    // F4 8F BF BF is U+10FFFF, the last code point.
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = valid_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Never returns 0, so a loop stepping by it always ends. A result of 1 means either ASCII or an
// ill-formed byte, which the caller must tell apart.
std::size_t scalar_length(std::string_view text, std::size_t at) {
  const std::size_t length = valid_length(text, at);
  return length == 0 ? 1 : length;
}

}  // namespace veltane::text
