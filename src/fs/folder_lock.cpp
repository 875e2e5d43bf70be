// FolderLock over flock(2); FileIdentity from stat(2).
#include "fs/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "errors.hpp"

namespace veltane::fs {

namespace {

FileIdentity identity_from(const struct stat& status) {
  return FileIdentity{static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
                      static_cast<long long>(status.st_mtim.tv_sec),
                      static_cast<long long>(status.st_mtim.tv_nsec)};
}

bool try_flock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) throw InstallerError::from_errno(errno);
  }
  return true;
}

}  // namespace

FolderLock::FolderLock(std::filesystem::path lock_file, const std::function<void(bool first)>& while_waiting)
    : path_(std::move(lock_file)) {
  bool waited = false;
  for (;;) {
    FileDescriptor file(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file.is_open())
      throw InstallerError::from_os_about(std::error_code(errno, std::system_category()), path_);
    while (!try_flock(file.get())) {
      while_waiting(!waited);
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The holder before us removes the file before it unlocks; a lock on that removed file guards nothing,
    // so take the one on the file now at the path.
    struct stat at_path {};
    if (::stat(path_.c_str(), &at_path) == 0 && identity_from(at_path).inode == identity_of(file).inode &&
        identity_from(at_path).device == identity_of(file).device) {
      file_ = std::move(file);
      return;
    }
  }
}

FolderLock::~FolderLock() {
  ::unlink(path_.c_str());
  try {
    file_.close();
  } catch (const InstallerError&) {
    // Closing releases the lock whatever close reports.
  }
}

FileIdentity identity_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw InstallerError::from_errno(errno);
  return identity_from(status);
}

FileIdentity identity_of(const FileDescriptor& file) {
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw InstallerError::from_errno(errno);
  return identity_from(status);
}

}  // namespace veltane::fs
