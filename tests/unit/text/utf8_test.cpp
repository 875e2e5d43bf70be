// UTF-8 validity and stepping by scalar value.
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltane::text {
namespace {

// Runs the validator over a table of byte strings, then reads the length of each scalar in one
// mixed string by byte offset. The table sets the edges of the valid range beside inputs just past
// them, such as U+10FFFF against the first sequence above it.
TEST(Utf8, AcceptsOnlyWellFormedText) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"/home/user/.minecraft", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},       // euro sign
      {"\xF0\x9F\x99\x82", true},   // four bytes
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"caf\xE9", false},           // Latin-1
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong "/"
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // truncated
      {"\xE2\x82", false},          // truncated
      {"\x80", false},              // lone continuation byte
      {"\xFF", false},
      {"a\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
  }
}

TEST(Utf8, StepsByScalarValueAndByteByByteThroughMalformedText) {
  // Well-formed scalars begin at bytes 0, 1, 3 and 6, which puts 0xFF at 10 and the cut-off 0xC3
  // at 11. Both malformed bytes count as length 1, so stepping still moves forward.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82\xFF\xC3";
  EXPECT_EQ(scalar_length(text, 0), 1u);
  EXPECT_EQ(scalar_length(text, 1), 2u);
  EXPECT_EQ(scalar_length(text, 3), 3u);
  EXPECT_EQ(scalar_length(text, 6), 4u);
  EXPECT_EQ(scalar_length(text, 10), 1u);
  EXPECT_EQ(scalar_length(text, 11), 1u);
}

}  // namespace
}  // namespace veltane::text
