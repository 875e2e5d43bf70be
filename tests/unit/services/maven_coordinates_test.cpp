// Maven coordinates to repository paths, and the names that must not become paths.
#include "services/maven_coordinates.hpp"

#include <gtest/gtest.h>

#include "errors.hpp"

namespace veltane::actions {
namespace {

TEST(SplitArtifact, MapsCoordinatesToTheRepositoryLayout) {
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"net.fabricmc:fabric-loader:0.16.9", "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar"},
      {"org.ow2.asm:asm:9.7", "org/ow2/asm/asm/9.7/asm-9.7.jar"},
      {"a.b:c:1.0:sources", "a/b/c/1.0:sources/c-1.0:sources.jar"},
      {"a:b:", "a/b//b-.jar"},
      {"a:b.c:1.2", "a/b.c/1.2/b.c-1.2.jar"},
      {"a::1", "a//1/-1.jar"},
      {"a:...:.", "a/..././...-..jar"},
      {"net.veltanemc:wendle:0.1.0+build.3", "net/veltanemc/wendle/0.1.0+build.3/wendle-0.1.0+build.3.jar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_artifact(c.name), c.path) << c.name;
  }
}

TEST(SplitArtifact, RejectsNamesWithoutAPathInsideTheLibrariesDirectory) {
  const char* names[] = {
      "",
      "a",
      "a:b",  // fewer than three parts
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
  };
  for (const char* name : names) {
    EXPECT_THROW(split_artifact(name), InstallerError) << name;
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

TEST(IsPlainPathPart, AcceptsOnlySingleComponents) {
  EXPECT_TRUE(is_plain_path_part("0.3.1"));
  EXPECT_TRUE(is_plain_path_part("..."));
  EXPECT_FALSE(is_plain_path_part(".."));
  EXPECT_FALSE(is_plain_path_part("a/b"));
  EXPECT_FALSE(is_plain_path_part("a\\b"));
}

}  // namespace
}  // namespace veltane::actions
