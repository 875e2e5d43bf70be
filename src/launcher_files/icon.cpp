// Base64 (RFC 4648) without padding, as the launcher's profile icons are written.
#include "launcher_files/icon.hpp"

#include "resources/resources.hpp"

namespace veltane::launcher_files {

// Encodes bytes as Base64 three at a time, with a shorter last group instead of padding, and wraps
// the embedded logo in a data URL.
std::string base64_unpadded(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // An upper bound: 4 bytes reserve 8 characters and produce 6.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += alphabet[(group >> 6) & 63];
    out += alphabet[group & 63];
  }
  if (const std::size_t left = bytes.size() - i; left > 0) {
    // Missing bytes count as zero bits. One byte left gives two characters ("M" becomes "TQ"), two
    // give three ("Ma" becomes "TWE").
    const unsigned group = (byte(i) << 16) | (left == 2 ? byte(i + 1) << 8 : 0U);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    if (left == 2) out += alphabet[(group >> 6) & 63];
  }
  return out;
}

std::string get_icon_string() {
  return "data:image/png;base64," + base64_unpadded(resources::logo_png);
}

}  // namespace veltane::launcher_files
