// The POSIX side of the platform layer's file calls: what files/ relies on from them.
#include "os/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/temp_dir.hpp"

namespace veltane::os {
namespace {

using testing::TempDir;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close_file(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void close() {
    close_file(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(OsFile, ALockIsExclusiveUntilItsDescriptorCloses) {
  TempDir dir;
  Descriptor first(open_file(dir / "lock", OpenFor::lock));
  Descriptor second(open_file(dir / "lock", OpenFor::lock));
  ASSERT_GE(first.get(), 0);
  ASSERT_GE(second.get(), 0);
  EXPECT_EQ(lock_file(first.get(), false), 0);
  errno = 0;
  EXPECT_EQ(lock_file(second.get(), false), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  first.close();
  EXPECT_EQ(lock_file(second.get(), false), 0);
}

TEST(OsFile, StatusNamesOneFileByPathAndByDescriptorAndTellsLinksApart) {
  TempDir dir;
  Descriptor file(open_file(dir / "a", OpenFor::create_new));
  ASSERT_GE(file.get(), 0);
  std::filesystem::create_symlink(dir / "a", dir / "link");
  FileStatus by_fd;
  FileStatus by_path;
  FileStatus link;
  ASSERT_EQ(status_of(file.get(), by_fd), 0);
  ASSERT_EQ(status_of(dir / "link", true, by_path), 0);
  ASSERT_EQ(status_of(dir / "link", false, link), 0);
  EXPECT_EQ(by_fd.device, by_path.device);
  EXPECT_EQ(by_fd.inode, by_path.inode);
  EXPECT_TRUE(by_path.regular);
  EXPECT_FALSE(link.regular);
  EXPECT_NE(link.inode, by_fd.inode);
  errno = 0;
  EXPECT_EQ(status_of(dir / "missing", true, by_path), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(OsFile, CreateNewRefusesAnExistingFileAndReplaceFileRenamesOverOne) {
  TempDir dir;
  testing::write_file(dir / "target", "old");
  errno = 0;
  EXPECT_EQ(open_file(dir / "target", OpenFor::create_new), -1);
  EXPECT_EQ(errno, EEXIST);
  testing::write_file(dir / "new", "new");
  ASSERT_EQ(replace_file(dir / "new", dir / "target"), 0);
  EXPECT_EQ(testing::read_file(dir / "target"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
}

TEST(OsFile, NewFileModeIsTheUmasksNotMkstemps) {
  TempDir dir;
  Descriptor file(::open((dir / "a").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
  ASSERT_GE(file.get(), 0);
  ASSERT_EQ(give_new_file_mode(file.get()), 0);
  struct stat status {};
  ASSERT_EQ(::fstat(file.get(), &status), 0);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST(OsFile, TextAndPathsAreTheSameBytesHere) {
  const std::string bytes = "J\xc3\xb6rg/\xff";
  EXPECT_EQ(path_from_utf8(bytes).native(), bytes);
  EXPECT_EQ(utf8_of(std::filesystem::path(bytes)), bytes);
}

}  // namespace
}  // namespace veltane::os
