// FolderLock over an exclusive file lock; FileIdentity from the file's status (os/file.hpp).
#include "files/folder_lock.hpp"

#include <cerrno>
#include <chrono>
#include <thread>

#include "errors.hpp"
#include "os/file.hpp"

namespace veltane::files {

namespace {

FileIdentity identity_from(const os::FileStatus& status) {
  return FileIdentity{status.device, status.inode, status.size, status.modified_seconds,
                      status.modified_nanoseconds};
}

bool try_flock(int fd) {
  if (os::lock_file(fd, false) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  throw InstallerError::from_errno(errno);
}

}  // namespace

FolderLock::FolderLock(std::filesystem::path lock_file, const std::function<void(bool first)>& while_waiting)
    : path_(std::move(lock_file)) {
  bool waited = false;
  for (;;) {
    FileDescriptor file(os::open_file(path_, os::OpenFor::lock));
    if (!file.is_open())
      throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), path_);
    while (!try_flock(file.get())) {
      while_waiting(!waited);
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The holder before us removes the file before it unlocks; a lock on that removed file guards nothing,
    // so take the one on the file now at the path.
    os::FileStatus at_path;
    if (os::status_of(path_, true, at_path) == 0 && identity_from(at_path).inode == identity_of(file).inode &&
        identity_from(at_path).device == identity_of(file).device) {
      file_ = std::move(file);
      return;
    }
  }
}

FolderLock::~FolderLock() {
  const bool removed = os::remove_file(path_) == 0;
  try {
    file_.close();
  } catch (const InstallerError&) {
    // Closing releases the lock whatever close reports.
  }
  // Where an open file cannot be removed, it goes once closed; should a waiter have opened it meanwhile,
  // this removal fails in turn and the waiter keeps the lock on the file at the path.
  if (!removed && !os::removes_open_files) os::remove_file(path_);
}

FileIdentity identity_of(const std::filesystem::path& path) {
  os::FileStatus status;
  if (os::status_of(path, true, status) != 0) throw InstallerError::from_errno(errno);
  return identity_from(status);
}

FileIdentity identity_of(const FileDescriptor& file) {
  os::FileStatus status;
  if (os::status_of(file.get(), status) != 0) throw InstallerError::from_errno(errno);
  return identity_from(status);
}

}  // namespace veltane::files
