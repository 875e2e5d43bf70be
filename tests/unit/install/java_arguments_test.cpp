// --args splitting: spaces separate, and no argument is ever empty.
#include <gtest/gtest.h>

#include "install/java_arguments.hpp"

namespace veltane::install {
namespace {

// Runs the splitter over a table of texts with single, repeated, leading and trailing spaces and
// compares the resulting lists.
TEST(SplitJavaArguments, SplitsAtSpacesWithoutEmptyArguments) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  // A tab stays inside its argument, and quotes neither group nor vanish: -Dx="y z" becomes two
  // arguments, each keeping its quote.
  const Case cases[] = {
      {"-Xmx2G", {"-Xmx2G"}},
      {"-Xmx2G -Xms1G", {"-Xmx2G", "-Xms1G"}},
      {"-Xmx2G  -Xms1G", {"-Xmx2G", "-Xms1G"}},
      {"-Xmx2G ", {"-Xmx2G"}},
      {" -Xmx2G", {"-Xmx2G"}},
      {"   -Xmx2G   -Xms1G  ", {"-Xmx2G", "-Xms1G"}},
      {"", {}},
      {" ", {}},
      {"-Dname=a\tb -Dx=\"y z\"", {"-Dname=a\tb", "-Dx=\"y", "z\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_java_arguments(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace veltane::install
