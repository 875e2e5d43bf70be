// An exclusive advisory lock (flock) that installers take on a lock file in a folder they change, so two
// runs into one folder take turns instead of interleaving their deletes and writes.
#pragma once

#include <filesystem>
#include <functional>

#include "files/file_descriptor.hpp"

namespace veltane::files {

class FolderLock {
 public:
  // Takes the lock on `lock_file` (created when missing). When another process holds it, `while_waiting`
  // is called at once and then about every 100 ms until the lock is free; it may throw to give up the
  // wait (an interruption). InstallerError when the file cannot be created or locked.
  FolderLock(std::filesystem::path lock_file, const std::function<void(bool first)>& while_waiting);
  // Removes the lock file, then releases the lock.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
};

// What tells one version of a file from another: a replaced file has a new inode, a file written in place
// a new size or modification time.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modified_seconds = 0;
  long long modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Follows links; InstallerError when the file cannot be examined.
FileIdentity identity_of(const std::filesystem::path& path);
FileIdentity identity_of(const FileDescriptor& file);

}  // namespace veltane::files
