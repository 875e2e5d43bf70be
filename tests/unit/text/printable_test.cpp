// Printed text from services: controls escaped, ill-formed UTF-8 replaced, the rest kept.
#include "text/printable.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltane::text {
namespace {

using namespace std::string_literals;

TEST(Printable, TableOfTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"0.16.9 1.8.9 b1.7.3", "0.16.9 1.8.9 b1.7.3"},
      {"ü 日本 \xF0\x9F\x98\x80", "ü 日本 \xF0\x9F\x98\x80"},
      {"a\\b \"q\"", "a\\b \"q\""},  // no control: kept as it is
      {"\x1b[2J\x1b]0;title\x07", "\\u001b[2J\\u001b]0;title\\u0007"},
      {"a\0b"s, "a\\u0000b"},
      {"line\r\nnext\tx", "line\\u000d\\u000anext\\u0009x"},
      {"\x7f", "\\u007f"},
      {"\xC2\x9B"
       "31m",
       "\\u009b31m"},  // the one-byte CSI
      {"\xC2\xA0", "\xC2\xA0"},
      {"caf\xE9!", "caf\xEF\xBF\xBD!"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Invisible format characters (category Cf): a right-to-left override, zero-width space and joiner,
      // an isolate, the byte order mark, a language tag.
      {"1.8.9 \xE2\x80\xAE"
       "9.8.1",
       "1.8.9 \\u202e9.8.1"},
      {"a\xE2\x80\x8B"
       "b\xE2\x80\x8D"
       "c",
       "a\\u200bb\\u200dc"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
      {"\xEF\xBB\xBFv", "\\ufeffv"},
      {"\xF3\xA0\x80\x81", "\\U000e0001"},
      {"\xC2\xAD", "\\u00ad"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown) << testing::PrintToString(text);
}

TEST(Printable, FormatCharactersAreCategoryCfOnly) {
  for (char32_t c : {0x00AD, 0x0600, 0x200B, 0x200F, 0x202A, 0x202E, 0x2060, 0x2066, 0x206F, 0xFEFF, 0xFFFB,
                     0x110BD, 0x1D173, 0xE0001, 0xE007F}) {
    EXPECT_TRUE(is_format_character(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Neighbours and look-alikes that show as themselves.
  for (char32_t c : {0x0041, 0x00A0, 0x00AC, 0x00AE, 0x0606, 0x200A, 0x2010, 0x2029, 0x202F, 0x2065, 0x2070,
                     0xFEFE, 0xFFFC, 0xE0000, 0xE0080}) {
    EXPECT_FALSE(is_format_character(c)) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(
      holds_format_character("ab\xE2\x80\xAE"
                             "c"));
  EXPECT_FALSE(holds_format_character("1.13 Pre-Release 2 \xC3\xBC"));
}

}  // namespace
}  // namespace veltane::text
