// Body-to-text decoding: charset labels, byte-order marks and replacement of undecodable bytes.
#include "text/text_decoding.hpp"

#include <gtest/gtest.h>

namespace veltane::text {
namespace {

// The first test covers picking the charset label out of a Content-Type value; the second passes a
// body together with such a value and compares the resulting UTF-8. Its cases also fix the
// precedence: a byte-order mark beats the label, and without a mark or a known label the body is
// read as UTF-8.
TEST(TextDecoding, CharsetParameter) {
  EXPECT_EQ(charset_parameter("text/plain; charset=ISO-8859-1"), "ISO-8859-1");
  // The parameter name matches in any letter case, and spaces and quotes around the value are
  // dropped, but the value keeps its own case.
  EXPECT_EQ(charset_parameter("text/plain;format=flowed; Charset = \"utf-16be\" "), "utf-16be");
  EXPECT_EQ(charset_parameter("application/json"), std::nullopt);
  EXPECT_EQ(charset_parameter(""), std::nullopt);
  // The whole name must match; a plain search for "charset=" would wrongly find x here.
  EXPECT_EQ(charset_parameter("text/plain; notcharset=x"), std::nullopt);
}

TEST(TextDecoding, DecodesToUtf8) {
  struct Case {
    const char* name;
    std::string body;
    const char* content_type;
    std::string expected;
  };
  // Bodies with zero bytes need an explicit length, or the string would end at the first one. In
  // the surrogate pair, 3D D8 00 DE reads as D83D DE00, which is U+1F600. In the lone surrogate
  // case, D800 is followed by 0041, so it alone is replaced and A survives; the single byte left
  // over gives a second replacement. Split literals stop a hex escape from swallowing a following
  // letter such as b.
  const Case cases[] = {
      {"no charset means UTF-8", "h\xC3\xA9", "text/plain", "h\xC3\xA9"},
      {"no header at all", "h\xC3\xA9", "", "h\xC3\xA9"},
      {"unknown charset means UTF-8", "h\xC3\xA9", "text/plain; charset=x-klingon", "h\xC3\xA9"},
      {"invalid byte",
       "a\xFF"
       "b",
       "",
       "a\xEF\xBF\xBD"
       "b"},
      {"truncated sequence at the end", "a\xE2\x82", "", "a\xEF\xBF\xBD"},
      {"one replacement per maximal subpart",
       "\xE2\x82"
       "A\xF0\x9F\x98",
       "",
       "\xEF\xBF\xBD"
       "A\xEF\xBF\xBD"},
      {"overlong encoding", "\xC0\xAF", "", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\xED\xA0\x80", "", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"four-byte character", "\xF0\x9F\x98\x80", "", "\xF0\x9F\x98\x80"},
      {"latin1", "caf\xE9", "text/plain; charset=latin1", "caf\xC3\xA9"},
      {"iso-8859-1 reads as windows-1252", "\x80", "text/plain; charset=ISO-8859-1", "\xE2\x82\xAC"},
      {"us-ascii reads as windows-1252", "\xE9", "text/plain; charset=us-ascii", "\xC3\xA9"},
      {"windows-1252 quotes", "\x93q\x94", "text/html; charset=windows-1252", "\xE2\x80\x9Cq\xE2\x80\x9D"},
      {"windows-1252 unassigned byte", "\x81", "text/plain; charset=cp1252", "\xC2\x81"},
      {"utf-16le label", std::string("h\0\xE9\0", 4), "text/plain; charset=utf-16le", "h\xC3\xA9"},
      {"utf-16be label", std::string("\0h\0\xE9", 4), "text/plain; charset=UTF-16BE", "h\xC3\xA9"},
      {"utf-16 surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "text/plain; charset=utf-16le",
       "\xF0\x9F\x98\x80"},
      {"utf-16 lone surrogate and odd byte",
       std::string("\x00\xD8"
                   "A\0"
                   "B",
                   5),
       "text/plain; charset=utf-16le",
       "\xEF\xBF\xBD"
       "A\xEF\xBF\xBD"},
      {"UTF-8 BOM is removed", "\xEF\xBB\xBFhi", "", "hi"},
      {"UTF-8 BOM wins over the charset", "\xEF\xBB\xBF\xC3\xA9", "text/plain; charset=latin1", "\xC3\xA9"},
      {"UTF-16LE BOM wins", std::string("\xFF\xFEh\0", 4), "text/plain; charset=utf-8", "h"},
      {"UTF-16BE BOM wins", std::string("\xFE\xFF\0h", 4), "text/plain", "h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_text(c.body, c.content_type), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace veltane::text
