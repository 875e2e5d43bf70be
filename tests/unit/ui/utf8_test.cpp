// Strict UTF-8 validation of path text.
#include <gtest/gtest.h>

#include <string>

#include "ui/utf8.hpp"

namespace veltane::ui {
namespace {

TEST(Utf8, AcceptsWellFormedAndRejectsMalformedSequences) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"/home/user/.minecraft", true},
      {"caf\xc3\xa9", true},
      {"\xe2\x82\xac", true},       // euro sign
      {"\xf0\x9f\x98\x80", true},   // emoji, four bytes
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"caf\xe9", false},           // Latin-1
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong, three bytes
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xc3", false},              // truncated
      {"\xe2\x82", false},          // truncated
      {"\x80", false},              // lone continuation
      {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace veltane::ui
