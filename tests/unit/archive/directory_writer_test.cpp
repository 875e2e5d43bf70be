// The directory form of the output writer on a real folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "support/temp_dir.hpp"

namespace veltane::archive {
namespace {

using testing::read_file;
using testing::TempDir;

// The second text is shorter than the first, so leftover bytes would show if the file were
// overwritten without being cut.
TEST(DirectoryWriter, WritesFilesBelowItsRootAndReplacesOldContent) {
  TempDir dir;
  DirectoryWriter writer(dir.path());
  writer.create_dir("patches/deep");
  writer.write_file("patches/deep/a.json", "first, longer content");
  writer.write_file("patches/deep/a.json", "second");
  // Empty content must still create a file, hence the checks for both existence and size 0.
  writer.write_file("instance.cfg", "");
  EXPECT_EQ(read_file(dir / "patches/deep/a.json"), "second");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "instance.cfg"));
  EXPECT_EQ(std::filesystem::file_size(dir / "instance.cfg"), 0u);
}

TEST(DirectoryWriter, FilesGetTheUsualPermissions) {
  TempDir dir;
  // The umask belongs to the whole process, so it is fixed for the write and put back straight
  // after. Under 022, a file created with mode 0666 ends up as 0644.
  const mode_t old_mask = ::umask(022);
  DirectoryWriter writer(dir.path());
  writer.write_file("a.json", "{}");
  ::umask(old_mask);
  struct stat status {};
  ASSERT_EQ(::stat((dir / "a.json").c_str(), &status), 0);
  // st_mode also carries the file type; 0777 leaves just the permission bits.
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(DirectoryWriter, CreatingAnExistingDirectoryChangesNothing) {
  TempDir dir;
  DirectoryWriter writer(dir.path());
  writer.create_dir("patches");
  writer.write_file("patches/kept.json", "kept");
  writer.create_dir("patches");
  EXPECT_EQ(read_file(dir / "patches/kept.json"), "kept");
}

TEST(DirectoryWriter, WritingIntoAMissingFolderFailsWithNotFoundAndCreatesNothing) {
  TempDir dir;
  DirectoryWriter writer(dir.path());
  // Caught by hand rather than with EXPECT_THROW because the message is compared in full: the
  // path, then the system's text and number for the error.
  try {
    writer.write_file("missing/a.json", "{}");
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    EXPECT_EQ(std::string(error.what()),
              (dir / "missing/a.json").string() + ": No such file or directory (os error 2)");
  }
  // write_file must not make parent folders itself; callers need create_dir first.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// "taken" is a regular file, so no directory can be made below it, and the failure must surface as
// an InstallerError.
TEST(DirectoryWriter, CreatingADirectoryWhereAFileStandsFails) {
  TempDir dir;
  DirectoryWriter writer(dir.path());
  writer.write_file("taken", "x");
  EXPECT_THROW(writer.create_dir("taken/sub"), InstallerError);
}

}  // namespace
}  // namespace veltane::archive
