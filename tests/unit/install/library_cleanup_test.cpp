// After an update: which of the old installation's libraries go, and removing them.
#include "install/library_cleanup.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace veltane::install {
namespace {

using testing::TempDir;
using List = std::vector<std::string>;

// Checks the two steps of a cleanup: choosing paths by comparing class paths as text, then
// deleting the chosen ones from a server directory. The choice takes what the old class path
// names, minus what the new one or any other list in use still names. It also refuses paths that
// are not plainly below libraries, since a class path is read from a file and its entries end up
// being deleted.
TEST(ObsoleteLibraries, OnlyTheOldInstallationsLibrariesNothingElseNames) {
  const struct {
    const char* what;
    List old_class_path;
    List new_class_path;
    std::vector<List> still_used;
    List obsolete;
  } cases[] = {
      {"same", {"libraries/a/1/a-1.jar"}, {"libraries/a/1/a-1.jar"}, {}, {}},
      {"loader updated",
       {"libraries/l/0.16.9/l-0.16.9.jar", "libraries/asm/9/asm-9.jar"},
       {"libraries/asm/9/asm-9.jar", "libraries/l/0.16.10/l-0.16.10.jar"},
       {},
       {"libraries/l/0.16.9/l-0.16.9.jar"}},
      {"still named by the other loader's archive",
       {"libraries/asm/9/asm-9.jar", "libraries/l/1/l-1.jar"},
       {},
       {{"libraries/asm/9/asm-9.jar"}},
       {"libraries/l/1/l-1.jar"}},
      {"named twice", {"libraries/x.jar", "libraries/x.jar"}, {}, {}, {"libraries/x.jar"}},
      {"never below libraries",
       {"server.jar", "/etc/passwd", "libraries/../server.properties", "libraries/./x.jar",
        "libraries//x.jar", "libraries\\x.jar", "libraries/", "libraries", "world/level.dat",
        "libraries/a/.."},
       {},
       {},
       {}},
  };
  // Results are compared as lists, so a library named twice must come out once.
  for (const auto& c : cases) {
    EXPECT_EQ(obsolete_libraries(c.old_class_path, c.new_class_path, c.still_used), c.obsolete) << c.what;
  }
}

TEST(RemoveLibraries, RemovesTheFilesAndTheFoldersTheyLeaveEmpty) {
  TempDir dir;
  const auto make = [&dir](const std::string& relative) {
    std::filesystem::create_directories((dir / relative).parent_path());
    testing::write_file(dir / relative, "PK");
  };
  // Two versions share the fabric-loader folder: removing one may take its own version folder but
  // not the shared parent.
  make("libraries/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar");
  make("libraries/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar");
  make("libraries/org/only/1/only-1.jar");
  // A directory with a jar's name is listed for removal below and must be left standing, even
  // though it is empty.
  std::filesystem::create_directories(dir / "libraries/folder.jar");

  // The list also names a jar that does not exist, which must not stop the others from being
  // removed.
  remove_libraries(
      dir.path(), {"libraries/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar",
                   "libraries/org/only/1/only-1.jar", "libraries/gone/1/gone-1.jar", "libraries/folder.jar"});

  EXPECT_FALSE(std::filesystem::exists(dir / "libraries/net/fabricmc/fabric-loader/0.16.9"));
  EXPECT_TRUE(std::filesystem::exists(
      dir / "libraries/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"));
  // Nothing else lies below org, so the removal climbs from the version folder through each
  // emptied parent.
  EXPECT_FALSE(std::filesystem::exists(dir / "libraries/org"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "libraries/folder.jar"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "libraries"));
}

}  // namespace
}  // namespace veltane::install
