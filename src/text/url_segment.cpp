// Percent-encoding of one URL path segment.
#include "text/url_segment.hpp"

namespace veltane::text {

namespace {

// Percent-encodes a value byte by byte, so a multi-byte UTF-8 character becomes several escapes.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void append_encoded(std::string& out, unsigned char c) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  out += '%';
  // The high half of the byte comes first: 0x2F becomes "%2F".
  out += hex[c >> 4];
  out += hex[c & 0x0F];
}

}  // namespace

std::string url_path_segment(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // Dots are unreserved and would otherwise be copied; "..." is not a dot segment and stays
  // unchanged.
  const bool dot_segment = value == "." || value == "..";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte) && !dot_segment) {
      out += c;
    } else {
      append_encoded(out, byte);
    }
  }
  return out;
}

}  // namespace veltane::text
