// The installers' folder lock: exclusive between holders, waited for, and gone when released.
#include "files/folder_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "errors.hpp"
#include "support/temp_dir.hpp"

namespace veltane::files {
namespace {

using testing::TempDir;

TEST(FolderLock, IsRemovedWhenReleased) {
  TempDir dir;
  const auto path = dir.path() / ".lock";
  {
    FolderLock lock(path, [](bool) { FAIL() << "nobody else holds it"; });
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Another holder (here an flock on another descriptor, as another process would take it): the new owner
// is told once that it waits and gets the lock once the holder lets go.
TEST(FolderLock, WaitsForAnotherHolderAndSaysSoOnce) {
  TempDir dir;
  const auto path = dir.path() / ".lock";
  const int other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::vector<bool> calls;
  {
    FolderLock lock(path, [&](bool first) {
      calls.push_back(first);
      if (calls.size() == 3) ::close(other);  // the holder finishes while we wait
    });
    EXPECT_EQ(calls, (std::vector<bool>{true, false, false}));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FolderLock, GivingUpTheWaitLeavesTheHoldersFile) {
  TempDir dir;
  const auto path = dir.path() / ".lock";
  const int other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_THROW(FolderLock(path, [](bool) { throw InstallerError("interrupted"); }), InstallerError);
  EXPECT_TRUE(std::filesystem::exists(path));
  ::close(other);
}

TEST(FileIdentity, TellsAReplacedOrRewrittenFileApart) {
  TempDir dir;
  const auto path = dir.path() / "f";
  testing::write_file(path, "one");
  const FileIdentity first = identity_of(path);
  EXPECT_EQ(identity_of(path), first);
  testing::write_file(path, "longer");
  EXPECT_NE(identity_of(path), first);
  const FileIdentity rewritten = identity_of(path);
  testing::write_file(dir.path() / "g", "longer");
  std::filesystem::rename(dir.path() / "g", path);
  EXPECT_NE(identity_of(path).inode, rewritten.inode);
}

}  // namespace
}  // namespace veltane::files
