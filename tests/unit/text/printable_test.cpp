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
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown) << testing::PrintToString(text);
}

}  // namespace
}  // namespace veltane::text
