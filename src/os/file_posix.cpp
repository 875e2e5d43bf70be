// Files on POSIX systems: the system calls themselves.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "os/file.hpp"

namespace veltane::os {
namespace {

// The process umask, read without changing it (umask(2) would race with other threads creating files).
mode_t current_umask() {
  // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. A
  // later change of the umask is not noticed.
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      // The value is octal: "Umask:\t0022" leaves "\t0022", whose tab stoul skips, giving 022.
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    // Used when /proc cannot be read or has no such line.
    return static_cast<mode_t>(022);
  }();
  return mask;
}

void fill(const struct stat& from, FileStatus& to) {
  to.device = static_cast<unsigned long long>(from.st_dev);
  to.inode = static_cast<unsigned long long>(from.st_ino);
  to.size = static_cast<long long>(from.st_size);
  to.modified_seconds = static_cast<long long>(from.st_mtim.tv_sec);
  to.modified_nanoseconds = static_cast<long long>(from.st_mtim.tv_nsec);
  to.regular = S_ISREG(from.st_mode);
  to.directory = S_ISDIR(from.st_mode);
  to.owner = from.st_uid;
  to.group = from.st_gid;
  // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
  to.mode = from.st_mode & 07777;
}

}  // namespace

int open_file(const std::filesystem::path& path, OpenFor how) {
  switch (how) {
    case OpenFor::read:
      return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    case OpenFor::inspect:
      // A symbolic link as the last component fails with ELOOP, and O_NONBLOCK keeps a FIFO
      // without a writer from blocking the open.
      return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    case OpenFor::write_truncate:
      return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    case OpenFor::create_new:
      // O_EXCL fails with EEXIST when anything is at the path, even a dangling symbolic link.
      return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    case OpenFor::lock:
      // No O_TRUNC: the file may already exist, and taking the lock must not empty it.
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  errno = EINVAL;
  return -1;
}

long long read_some(int fd, void* buffer, std::size_t size) {
  // May return fewer bytes than asked for; 0 means end of file, and -1 leaves the reason in errno.
  return ::read(fd, buffer, size);
}

long long write_some(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int close_file(int fd) {
  return ::close(fd);
}

int sync_file(int fd) {
  return ::fsync(fd);
}

void sync_folder(const std::filesystem::path& folder) noexcept {
  // Flushing the folder makes a new or renamed entry in it durable. This is best effort: failures
  // are not reported.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int lock_file(int fd, bool wait) {
  int result = 0;
  // Only an interrupting signal repeats the call. Without `wait`, a lock held elsewhere ends the
  // loop with -1 and EWOULDBLOCK.
  while ((result = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return result;
}

int status_of(const std::filesystem::path& path, bool follow_links, FileStatus& status) {
  struct stat found {};
  const int result = follow_links ? ::stat(path.c_str(), &found) : ::lstat(path.c_str(), &found);
  // On failure `status` keeps its previous contents.
  if (result == 0) fill(found, status);
  return result;
}

int status_of(int fd, FileStatus& status) {
  struct stat found {};
  const int result = ::fstat(fd, &found);
  if (result == 0) fill(found, status);
  return result;
}

int remove_file(const std::filesystem::path& path) noexcept {
  return ::unlink(path.c_str());
}

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Replaces `to` atomically, but fails with EXDEV when the two paths are on different file
  // systems.
  return ::rename(from.c_str(), to.c_str());
}

int rename_new(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only where the file system cannot do it atomically: the check below leaves a short window.
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  struct stat existing {};
  // lstat rather than stat, so that a dangling symbolic link at `to` also counts as existing.
  if (::lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// Owner and group first: changing them may clear set-id bits, which the mode then restores. Only root
// may give a file away; anyone else keeps at least the group when they belong to it.
int copy_owner_and_mode(int fd, const FileStatus& original) {
  if (::fchown(fd, original.owner, original.group) != 0) {
    // An owner of -1 leaves the owner unchanged. A failure here is tolerated; the result reports
    // only the mode change.
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), original.group);
  }
  return ::fchmod(fd, original.mode);
}

int give_new_file_mode(int fd) {
  // fchmod does not apply the umask, so it is taken off here: 0666 with umask 022 gives 0644.
  return ::fchmod(fd, 0666 & ~current_umask());
}

bool is_writable(const std::filesystem::path& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(text);
}

std::string utf8_of(const std::filesystem::path& path) {
  return path.native();
}

}  // namespace veltane::os
