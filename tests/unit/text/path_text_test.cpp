// Lossy UTF-8: well-formed text passes unchanged, each maximal ill-formed subpart becomes one U+FFFD.
#include <gtest/gtest.h>

#include "text/path_text.hpp"

namespace veltane::text {
namespace {

constexpr const char* fffd = "\xEF\xBF\xBD";

TEST(LossyUtf8, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string r = fffd;
  const Case cases[] = {
      {"", ""},
      {"/home/user/.minecraft", "/home/user/.minecraft"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"a\xE2\x82"
       "b",
       "a" + r + "b"},                      // truncated three-byte sequence: one replacement
      {"\xE2\x82", r},                      // truncated at the end
      {"\xC0\xAF", r + r},                  // overlong form
      {"\xED\xA0\x80", r + r + r},          // UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80", r},                          // lone continuation byte
      {"\xE0\xA0\x80", "\xE0\xA0\x80"},     // smallest three-byte form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

TEST(PathText, KeepsARelativePathRelative) {
  EXPECT_EQ(path_text(std::filesystem::path("games/mc\xFF")), std::string("games/mc") + fffd);
}

}  // namespace
}  // namespace veltane::text
