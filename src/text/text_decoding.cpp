// Charset decoding for get_text: UTF-8 (with maximal-subpart replacement), UTF-16 and windows-1252.
#include "text/text_decoding.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace veltane::text {
namespace {

// Turns a response body of unknown encoding into UTF-8. decode_text looks for a byte-order mark
// first, then takes the label found by charset_parameter, maps it to one of four charsets and runs
// the matching decoder. The decoders build their output through append_utf8, except that
// decode_utf8 copies well-formed bytes as they are. Bad input never stops the decoding, it only
// leaves U+FFFD in the result.
enum class Charset { utf8, utf16le, utf16be, windows1252 };

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
  return text;
}

// Compares without regard to case or surrounding white space. A plain "utf-16" label means
// little-endian, and an unknown or empty label falls through to UTF-8.
Charset charset_for_label(std::string_view label) {
  std::string name = lower(trim(label));
  if (name == "utf-16le" || name == "utf-16" || name == "unicode" || name == "ucs-2" || name == "csunicode" ||
      name == "iso-10646-ucs-2" || name == "unicodefeff") {
    return Charset::utf16le;
  }
  if (name == "utf-16be" || name == "unicodefffe") return Charset::utf16be;
  if (name == "windows-1252" || name == "cp1252" || name == "x-cp1252" || name == "us-ascii" ||
      name == "ascii" || name == "ansi_x3.4-1968" || name == "iso-8859-1" || name == "iso8859-1" ||
      name == "iso_8859-1" || name == "iso88591" || name == "latin1" || name == "l1" || name == "cp819" ||
      name == "ibm819" || name == "iso-ir-100" || name == "csisolatin1") {
    return Charset::windows1252;
  }
  return Charset::utf8;
}

// Picks the shortest form by range: U+20AC lies below 0x10000 and becomes E2 82 AC. Surrogates and
// values above U+10FFFF are not checked here, so callers must not pass them.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

constexpr std::uint32_t replacement = 0xFFFD;

// Each ill-formed sequence is replaced by one U+FFFD per maximal subpart, as the Unicode standard
// recommends and browsers do.
std::string decode_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t needed = 0;
    // The range allowed for the next byte. Some lead bytes narrow it for the second byte, which
    // shuts out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // 0x80 to 0xC1 and 0xF5 to 0xFF can't start a sequence, so each such byte is replaced by
      // itself.
      append_utf8(out, replacement);
      ++i;
      continue;
    }
    std::size_t length = 1;
    while (length <= needed && i + length < bytes.size()) {
      auto next = static_cast<unsigned char>(bytes[i + length]);
      if (next < low || next > high) break;
      // Only the second byte has a special range; later ones take any continuation byte.
      low = 0x80;
      high = 0xBF;
      ++length;
    }
    if (length == needed + 1) {
      out.append(bytes.substr(i, length));
    } else {
      append_utf8(out, replacement);
    }
    // Skips just the bytes that matched, so the one that broke the sequence is read again as a new
    // lead. E2 82 41 gives one U+FFFD and then "A".
    i += length;
  }
  return out;
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit_at = [&](std::size_t index) {
    auto first = static_cast<unsigned char>(bytes[index]);
    auto second = static_cast<unsigned char>(bytes[index + 1]);
    return little_endian ? static_cast<std::uint32_t>(first | (second << 8))
                         : static_cast<std::uint32_t>((first << 8) | second);
  };
  std::size_t i = 0;
  // Needs two bytes left, because unit_at reads index and index + 1 unchecked.
  while (i + 1 < bytes.size()) {
    std::uint32_t unit = unit_at(i);
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        std::uint32_t trail = unit_at(i);
        if (trail >= 0xDC00 && trail <= 0xDFFF) {
          // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
          append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
          i += 2;
          continue;
        }
      }
      // A high surrogate without its partner. The following unit has not been consumed, so it is
      // decoded on its own in the next round.
      append_utf8(out, replacement);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, unit);
    }
  }
  if (i < bytes.size()) append_utf8(out, replacement);  // a lone trailing byte
  return out;
}

// 0x80..0x9F; the rest of windows-1252 is the same as Unicode's first 256 code points.
constexpr std::array<std::uint16_t, 32> windows1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_windows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // Byte 0x80 takes entry 0, U+20AC, while 0xE9 is outside the table and stays U+00E9.
    append_utf8(out, byte >= 0x80 && byte <= 0x9F ? windows1252_high[byte - 0x80] : byte);
  }
  return out;
}

}  // namespace

// Starts after the first semicolon, so the media type itself is never examined. The first charset
// parameter wins, and an empty value is returned as an empty string, not as nullopt.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::size_t semicolon = content_type.find(';');
  while (semicolon != std::string_view::npos) {
    std::string_view rest = content_type.substr(semicolon + 1);
    std::size_t next = rest.find(';');
    std::string_view parameter = trim(rest.substr(0, next));
    std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
    // next counts from the start of rest, one past the current semicolon. In "a/b;c=1;charset=x"
    // the step is 3 + 1 + 3 = 7, the second semicolon.
    semicolon = next == std::string_view::npos ? next : semicolon + 1 + next;
  }
  return std::nullopt;
}

std::string decode_text(std::string_view body, std::string_view content_type) {
  // substr shortens the count for a short body, so an empty body simply matches no mark.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return decode_utf8(body.substr(3));
  if (body.substr(0, 2) == "\xFF\xFE") return decode_utf16(body.substr(2), true);
  if (body.substr(0, 2) == "\xFE\xFF") return decode_utf16(body.substr(2), false);
  switch (charset_for_label(charset_parameter(content_type).value_or("utf-8"))) {
    case Charset::utf16le:
      return decode_utf16(body, true);
    case Charset::utf16be:
      return decode_utf16(body, false);
    case Charset::windows1252:
      return decode_windows1252(body);
    case Charset::utf8:
      break;
  }
  return decode_utf8(body);
}

}  // namespace veltane::text
