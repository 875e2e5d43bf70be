// The agent argument goes first in arguments.jvm, created where missing, and odd shapes are left alone.
#include <gtest/gtest.h>

#include "launcher_files/agent_argument.hpp"

namespace veltane::launcher_files {
namespace {

using text::Json;

// Checks how add_agent_argument edits a parsed version document and how agent_argument builds the
// option text from a jar path and a working directory. Both tests run over tables of input and
// expected output. The first compares the dumped document as text, so the position of a new member
// counts as much as its value. The second works on path strings alone and creates no files.
TEST(AddAgentArgument, EditsOnlyAsFarAsTheShapeAllows) {
  struct Case {
    std::string before;
    std::string after;
  };
  // Only an absent member is created, at the end of its parent. One that is present with the wrong
  // type, null included, stays as it is.
  const Case cases[] = {
      {R"({"id":"x","arguments":{"game":[],"jvm":["-Da=1","-Db=2"]},"libraries":[]})",
       R"({"id":"x","arguments":{"game":[],"jvm":["-javaagent:/v/wendle.jar","-Da=1","-Db=2"]},"libraries":[]})"},
      {R"({"id":"x","libraries":[]})",
       R"({"id":"x","libraries":[],"arguments":{"jvm":["-javaagent:/v/wendle.jar"]}})"},
      {R"({"arguments":{"game":["--demo"]},"id":"x"})",
       R"({"arguments":{"game":["--demo"],"jvm":["-javaagent:/v/wendle.jar"]},"id":"x"})"},
      {R"({"arguments":{"jvm":[]}})", R"({"arguments":{"jvm":["-javaagent:/v/wendle.jar"]}})"},
      {R"({"arguments":"--demo"})", R"({"arguments":"--demo"})"},
      {R"({"arguments":null})", R"({"arguments":null})"},
      {R"({"arguments":{"jvm":{"a":1}}})", R"({"arguments":{"jvm":{"a":1}}})"},
      {R"({"arguments":{"jvm":"-Da=1"}})", R"({"arguments":{"jvm":"-Da=1"}})"},
      {R"(["not","an","object"])", R"(["not","an","object"])"},
      {R"("text")", R"("text")"},
  };
  for (const auto& c : cases) {
    Json document = Json::parse(c.before);
    add_agent_argument(document, "-javaagent:/v/wendle.jar");
    EXPECT_EQ(document.dump(), c.after) << c.before;
  }
}

TEST(AgentArgument, PathIsAbsoluteWithoutResolvingLinks) {
  struct Case {
    const char* jar;
    const char* expected;
  };
  // A "." component is dropped, but ".." stays: if the directory before it is a link, cutting both
  // would lead to another place.
  const Case cases[] = {
      {".minecraft/versions/p/wendle.jar", "-javaagent:/work/dir/.minecraft/versions/p/wendle.jar"},
      {"./.minecraft/./versions/p/wendle.jar", "-javaagent:/work/dir/.minecraft/versions/p/wendle.jar"},
      {"../games/versions/p/wendle.jar", "-javaagent:/work/dir/../games/versions/p/wendle.jar"},
      {"/home/u/.minecraft/versions/p/wendle.jar", "-javaagent:/home/u/.minecraft/versions/p/wendle.jar"},
      {"/home/u/./mc/versions/p/wendle.jar", "-javaagent:/home/u/mc/versions/p/wendle.jar"},
  };
  for (const auto& c : cases) EXPECT_EQ(agent_argument(c.jar, "/work/dir"), c.expected) << c.jar;
}

}  // namespace
}  // namespace veltane::launcher_files
