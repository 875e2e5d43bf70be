// Lossy UTF-8 conversion of paths.
#include "text/path_text.hpp"

#include "os/file.hpp"

#include <cstddef>

namespace veltane::text {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of a well-formed sequence starting with `lead` and the allowed range of its second
// byte, which is what rules out overlong forms, surrogates and code points above U+10FFFF.
struct LeadInfo {
  std::size_t length;
  unsigned char second_min;
  unsigned char second_max;
};

LeadInfo lead_info(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    const LeadInfo info = lead_info(lead);
    std::size_t valid = 1;  // bytes of the sequence checked so far
    if (info.length != 0) {
      while (valid < info.length && i + valid < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i + valid]);
        const unsigned char min = valid == 1 ? info.second_min : 0x80;
        const unsigned char max = valid == 1 ? info.second_max : 0xBF;
        if (byte < min || byte > max) break;
        ++valid;
      }
    }
    if (info.length != 0 && valid == info.length) {
      out.append(bytes.substr(i, valid));
    } else {
      out.append(replacement);
    }
    i += valid;
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(os::utf8_of(path));
}

}  // namespace veltane::text
