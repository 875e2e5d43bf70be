// Maven coordinates to repository paths, and the names that must not become paths.
#include "services/maven_coordinates.hpp"

#include <gtest/gtest.h>

#include "errors.hpp"

namespace veltane::services {
namespace {

using namespace std::string_literals;

TEST(SplitArtifact, MapsCoordinatesToTheRepositoryLayout) {
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"net.fabricmc:fabric-loader:0.16.9", "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar"},
      {"org.ow2.asm:asm:9.7", "org/ow2/asm/asm/9.7/asm-9.7.jar"},
      {"a.b:c:1.0:sources", "a/b/c/1.0:sources/c-1.0:sources.jar"},
      {"a:b.c:1.2", "a/b.c/1.2/b.c-1.2.jar"},
      {"a:...:0.3.1", "a/.../0.3.1/...-0.3.1.jar"},
      {"a:b:...", "a/b/.../b-....jar"},
      {"net.veltanemc:wendle:0.1.0+build.3", "net/veltanemc/wendle/0.1.0+build.3/wendle-0.1.0+build.3.jar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_artifact(c.name), c.path) << c.name;
  }
}

TEST(SplitArtifact, RejectsNamesWithoutAPathInsideTheLibrariesDirectory) {
  const std::string names[] = {
      "",
      "a",
      "a:b",  // fewer than three parts
      "a:b:",
      "a::1",
      "a:...:.",
      "a..b:c:1",  // an empty part would be an empty folder, "." the folder itself
      "a:..:1",
      "a:b:..",
      "a:b:../../x",
      "a:b/c:1",  // artifact or version leaves the folder
      "a:b:1\\..\\x",
      "a:b\\c:1",  //
      ":b:1",
      ".etc:b:1",
      "/etc:b:1",
      "\\x:b:1",  // the group would make the path absolute
      "a.b/c:d:1",
      "a.b:c:1\0"s,  // the C library would stop reading the path at the NUL
      "a\0.b:c:1"s,
      "a:b\n:1",
      "a:b:1\x1b[2J",
      "a:b:caf\xE9",
      "a:" + std::string(250, 'b') + ":1",  // "<artifact>-1.jar" would exceed 255 bytes
      "a:" + std::string(256, 'b') + ":",
  };
  for (const std::string& name : names) {
    EXPECT_THROW(split_artifact(name), InstallerError) << testing::PrintToString(name);
  }
}

TEST(SplitArtifact, TheErrorNamesTheLibrary) {
  try {
    split_artifact("org.example:only-two");
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    EXPECT_NE(std::string(error.what()).find("org.example:only-two"), std::string::npos);
  }
}

TEST(LibraryPath, JoinsTheRepositoryPathToTheFolder) {
  EXPECT_EQ(library_path("/srv/mc/libraries", "org.ow2.asm:asm:9.7"),
            std::filesystem::path("/srv/mc/libraries/org/ow2/asm/asm/9.7/asm-9.7.jar"));
}

TEST(SplitArtifact, TheErrorNamesThePartWithControlsEscaped) {
  try {
    split_artifact("a.b:c:1\0"s);
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The library name \"a.b:c:1\\u0000\" from the service cannot be a path in the libraries "
              "folder: its version \"1\\u0000\" holds a control character.");
  }
}

}  // namespace
}  // namespace veltane::services
