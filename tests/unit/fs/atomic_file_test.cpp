// Replacing files through a temporary file: commit, abandon, permissions, and use with a ZIP writer.
#include "fs/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::fs {
namespace {

using testing::read_file;
using testing::TempDir;

// Exercises AtomicFile on real files: text goes to a temporary file beside the target, and commit
// moves it into place. Most checks sit after a closing brace, because the destructor is what
// removes an uncommitted temporary file. Counting folder entries then reveals any leftover.
// Optional arguments decide whether the old target's permissions and owner carry over, and the
// mode tests fix the umask to get predictable results.
std::size_t entries_in(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// A failed stat gives 0, which no test here expects, so a missing file fails the comparison.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TEST(AtomicFile, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  testing::write_file(dir / "profiles.json", "old");
  {
    AtomicFile file(dir / "profiles.json");
    // Sharing the target's folder keeps both names on one file system, which a rename needs.
    EXPECT_EQ(file.temp_path().parent_path(), dir.path());
    file.write("new ");
    file.write("content");
    // Readers must see the complete old content while the new one is still being written.
    EXPECT_EQ(read_file(dir / "profiles.json"), "old") << "the target is untouched until commit";
    file.commit();
  }
  EXPECT_EQ(read_file(dir / "profiles.json"), "new content");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, CommitCreatesAMissingTarget) {
  TempDir dir;
  AtomicFile file(dir / "new.json");
  file.write("{}");
  file.commit();
  EXPECT_EQ(read_file(dir / "new.json"), "{}");
}

TEST(AtomicFile, WithoutCommitTheOldFileStaysAndTheTemporaryFileGoes) {
  TempDir dir;
  testing::write_file(dir / "profiles.json", "old");
  {
    AtomicFile file(dir / "profiles.json");
    file.write("half written");
    // Proves that a temporary file existed, so the count of one after the block means it was
    // removed.
    EXPECT_TRUE(std::filesystem::exists(file.temp_path()));
  }
  EXPECT_EQ(read_file(dir / "profiles.json"), "old");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, KeepsTheTargetsPermissionsWhenAsked) {
  TempDir dir;
  // The mask is process-wide, so the old value is saved and put back once the files are committed.
  // With 022 a new file gets 0666 less those bits, 0644.
  const mode_t old_mask = ::umask(022);
  testing::write_file(dir / "kept", "old");
  testing::write_file(dir / "fresh", "old");
  std::filesystem::permissions(dir / "kept", std::filesystem::perms(0600));
  std::filesystem::permissions(dir / "fresh", std::filesystem::perms(0600));
  {
    AtomicFile kept(dir / "kept", TargetPermissions::keep);
    kept.commit();
    // Without the keep argument the old 0600 is dropped in favour of the mode a new file would
    // get.
    AtomicFile fresh(dir / "fresh");
    fresh.commit();
    // Asking to keep permissions is no error when the target is absent; the new file gets the
    // default mode.
    AtomicFile created(dir / "created", TargetPermissions::keep);
    created.commit();
  }
  ::umask(old_mask);
  EXPECT_EQ(mode_of(dir / "kept"), 0600u);
  EXPECT_EQ(mode_of(dir / "fresh"), 0644u);
  EXPECT_EQ(mode_of(dir / "created"), 0644u);
}

TEST(AtomicFile, KeepsOwnerAndGroupWhenRunAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  testing::write_file(dir / "profiles.json", "old");
  // The ids must differ from root's 0, otherwise a file newly created by root could pass the owner
  // checks.
  ASSERT_EQ(::chown((dir / "profiles.json").c_str(), 12345, 23456), 0);
  // 0640 also differs from the 0644 seen for new files under the usual mask, so the mode check has
  // something to prove.
  std::filesystem::permissions(dir / "profiles.json", std::filesystem::perms(0640));
  {
    AtomicFile file(dir / "profiles.json", TargetPermissions::keep);
    file.write("new");
    file.commit();
  }
  struct stat status {};
  ASSERT_EQ(::stat((dir / "profiles.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 12345u);
  EXPECT_EQ(status.st_gid, 23456u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(dir / "profiles.json"), "new");
}

TEST(AtomicFile, ALinkIsWrittenThrough) {
  TempDir dir;
  std::filesystem::create_directories(dir / "elsewhere");
  testing::write_file(dir / "elsewhere" / "instance.zip", "old");
  std::filesystem::create_symlink("elsewhere/instance.zip", dir / "instance.zip");
  {
    AtomicFile file(dir / "instance.zip");
    // The link is already resolved in the constructor: the temporary file appears beside the real
    // archive, not beside the link.
    EXPECT_EQ(file.temp_path().parent_path(), dir / "elsewhere");
    file.write("new");
    file.commit();
  }
  // A rename onto the link's own name would have turned it into a regular file and left the real
  // archive old.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "instance.zip"));
  EXPECT_EQ(read_file(dir / "elsewhere" / "instance.zip"), "new");
  EXPECT_EQ(entries_in(dir / "elsewhere"), 1u);
}

TEST(AtomicFile, AMissingFolderFailsWithTheSystemError) {
  TempDir dir;
  try {
    AtomicFile file(dir / "missing" / "a.jar");
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    // The folder that is missing is named.
    EXPECT_EQ(std::string(error.what()),
              (dir / "missing").string() + ": No such file or directory (os error 2)");
  }
}

TEST(AtomicFile, AFailedRenameKeepsTheOldTargetAndRemovesTheTemporaryFile) {
  TempDir dir;
  // A file cannot be renamed over a folder, which makes commit fail after a successful write. The
  // inner folder shows that the contents stay.
  std::filesystem::create_directories(dir / "target" / "occupied");
  {
    AtomicFile file(dir / "target");
    file.write("x");
    // The throw must not stop the cleanup: the destructor still has to remove the temporary file
    // at the end of this block.
    EXPECT_THROW(file.commit(), InstallerError);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "target" / "occupied"));
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, CommitsAZipArchiveWrittenToItsPath) {
  TempDir dir;
  testing::write_file(dir / "instance.zip", "previous archive");
  {
    AtomicFile file(dir / "instance.zip");
    // The writer opens the temporary file by its path, so the bytes arrive without passing through
    // write.
    actions::ZipWriter writer(file.temp_path());
    writer.write_file("instance.cfg", "x");
    // Finishing comes before commit because a ZIP is unreadable without the directory at its end.
    writer.finish();
    file.commit();
  }
  const auto records = testing::parse_zip(read_file(dir / "instance.zip"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "instance.cfg");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, CommittingTwiceFails) {
  TempDir dir;
  AtomicFile file(dir / "a");
  // An empty file may be committed. After that the object is spent, and both further calls throw.
  file.commit();
  EXPECT_THROW(file.commit(), InstallerError);
  EXPECT_THROW(file.write("x"), InstallerError);
}

}  // namespace
}  // namespace veltane::fs
