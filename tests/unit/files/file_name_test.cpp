// Names from services used as one path component: the one check every mode goes through.
#include "files/file_name.hpp"

#include <gtest/gtest.h>

#include <string>

#include "errors.hpp"

namespace veltane::files {
namespace {

using namespace std::string_literals;

// Feeds names with a known verdict to file_name_problem, is_plain_file_name and
// require_plain_file_name and demands that the three agree. The first returns the reason as an
// optional text, the second a bool, and the third throws InstallerError for a bad name. The byte
// count passed along stands for what the caller will append, so a name can be fine alone and too
// long with its suffix. A last test fixes the full wording of the thrown message.
struct Case {
  std::string name;
  std::size_t added_bytes;
  const char* problem;  // nullptr: a plain file name
};

TEST(PlainFileName, TableOfNames) {
  // Lengths count bytes with the addition included: 250 + 5 = 255 passes and 251 + 5 = 256 fails.
  // A name too long by itself gets a different text from one that only the addition makes too
  // long.
  const Case cases[] = {
      {"1.8.9-gen2", 0, nullptr},
      {"fabric-loader-0.16.9-1.8.9", 5, nullptr},
      {"Veltane Gen2 Fabric 1.8.9", 4, nullptr},
      {"org.ow2.asm.asm", 0, nullptr},
      {"...", 0, nullptr},
      {"..x", 0, nullptr},
      {"a..b", 0, nullptr},
      {".hidden", 0, nullptr},
      {"ü 日本", 0, nullptr},
      {"\xF0\x9F\x98\x80", 0, nullptr},  // U+1F600, four bytes
      {"\xC2\xA0", 0, nullptr},          // U+00A0 follows the C1 block: not a control
      {std::string(255, 'a'), 0, nullptr},
      {std::string(250, 'a'), 5, nullptr},
      {"", 0, "is empty"},
      {".", 0, "is \".\" or \"..\""},
      {"..", 0, "is \".\" or \"..\""},
      {"a/b", 0, "holds a path separator"},
      {"../x", 0, "holds a path separator"},
      {"/", 0, "holds a path separator"},
      {"x/", 0, "holds a path separator"},
      {"a\\b", 0, "holds a path separator"},
      {"..\\x", 0, "holds a path separator"},
      // A NUL would end the path for the C library: "..\0" would name the parent folder.
      {"..\0"s, 0, "holds a control character"},
      {"a\0b"s, 0, "holds a control character"},
      {"\0"s, 0, "holds a control character"},
      {"a\nb", 0, "holds a control character"},
      {"a\tb", 0, "holds a control character"},
      {"\x1b[2Jx", 0, "holds a control character"},
      {"a\x7f", 0, "holds a control character"},
      {"a\xC2\x85", 0, "holds a control character"},  // U+0085, next line
      {"a\xC2\x9B", 0, "holds a control character"},  // U+009B, the one-byte CSI
      {"caf\xE9", 0, "is not valid UTF-8"},
      {"\xC0\xAF", 0, "is not valid UTF-8"},       // an overlong "/"
      {"\xED\xA0\x80", 0, "is not valid UTF-8"},   // a surrogate
      {"a\xF0\x9F\x98", 0, "is not valid UTF-8"},  // cut short
      {std::string(256, 'a'), 0, "is longer than 255 bytes"},
      {std::string(251, 'a'), 5, "makes a file name longer than 255 bytes"},
      {std::string(255, 'a'), 1, "makes a file name longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control characters, so the trace stays readable for names that hold an
    // escape or a NUL.
    SCOPED_TRACE(testing::PrintToString(c.name));
    const auto problem = file_name_problem(c.name, c.added_bytes);
    if (c.problem == nullptr) {
      // The streamed value is evaluated only when the expectation fails, that is when a problem
      // exists, so an empty optional is not dereferenced.
      EXPECT_FALSE(problem) << *problem;
      EXPECT_TRUE(is_plain_file_name(c.name, c.added_bytes));
      EXPECT_NO_THROW(require_plain_file_name(c.name, "profile id", c.added_bytes));
    } else {
      // ASSERT stops the test here, because the next line dereferences the optional.
      ASSERT_TRUE(problem);
      EXPECT_EQ(*problem, c.problem);
      EXPECT_FALSE(is_plain_file_name(c.name, c.added_bytes));
      EXPECT_THROW(require_plain_file_name(c.name, "profile id", c.added_bytes), InstallerError);
    }
  }
}

TEST(PlainFileName, TheErrorNamesTheValueWithControlsEscaped) {
  try {
    require_plain_file_name("fabric-loader\x1b[31m..\0"s, "loader profile id", 5);
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "The loader profile id \"fabric-loader\\u001b[31m..\\u0000\" from the service cannot be used as "
        "a file name: it holds a control character.");
  }
}

}  // namespace
}  // namespace veltane::files
