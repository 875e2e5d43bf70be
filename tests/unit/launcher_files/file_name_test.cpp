// Names from remote documents used as file names must be one plain path component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.hpp"
#include "launcher_files/file_name.hpp"

namespace veltane::actions {
namespace {

// Runs is_plain_file_name and require_plain_file_name over the same names, so the check that
// answers and the one that throws must agree.
TEST(PlainFileName, OrdinaryNamesPass) {
  for (const char* name : {"Veltane Gen2 Fabric 1.8.9", "org.ow2.asm.asm", "...", ".hidden", "a..b", "ü"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_plain_file_name(name));
    EXPECT_NO_THROW(require_plain_file_name(name, "instance name"));
  }
}

TEST(PlainFileName, SeparatorsDotsEmptyAndControlsFail) {
  // The explicit length 3 keeps the NUL inside the name. Read as a C string it would end there and
  // become "a", which is a plain name.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "../x", "a\\b", "/",
                                                          std::string("a\0b", 3), "a\nb", "a\x7f"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_plain_file_name(name));
    EXPECT_THROW(require_plain_file_name(name, "patch name"), InstallerError);
  }
}

}  // namespace
}  // namespace veltane::actions
