// Replaces a file through a temporary file and a rename.
#include "fs/atomic_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "errors.hpp"
#include "fs/leftovers.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::fs {

namespace {

constexpr int creation_attempts = 100;

std::filesystem::path folder_of(const std::filesystem::path& target) {
  const auto parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Best effort: makes the rename itself survive a crash. The content is already safe when this fails.
void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.is_open()) ::fsync(directory.get());
}

// A link is written through: the file it points to is replaced and the link stays, as the user set it up
// (a profiles file or an instance archive kept elsewhere).
std::filesystem::path through_links(std::filesystem::path target) {
  std::error_code error;
  if (!std::filesystem::is_symlink(target, error)) return target;
  auto resolved = std::filesystem::canonical(target, error);
  if (error) throw InstallerError::from_os_about(error, target);
  return resolved;
}

// Owner and group first: changing them may clear set-id bits, which the mode then restores. Only root
// may give a file away; anyone else keeps at least the group when they belong to it. Where neither is
// allowed (or the file system has no owners) the file is still written, as the running user's.
void copy_owner_and_mode(int fd, const struct stat& original) {
  if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), original.st_gid);
  }
  if (::fchmod(fd, original.st_mode & 07777) != 0) throw InstallerError::from_errno(errno);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, TargetPermissions permissions)
    : target_(through_links(std::move(target))), permissions_(permissions) {
  std::random_device entropy;
  std::mt19937_64 generator(entropy());
  const auto folder = folder_of(target_);
  for (int attempt = 0; attempt < creation_attempts; ++attempt) {
    // Shortened like PartialFile's names, so the temporary name stays within the file system's limit.
    auto candidate = folder / fmt::format(".{}.{:016x}.tmp", target_.filename().string().substr(0, 200),
                                          static_cast<std::uint64_t>(generator()));
    // Registered before it exists, so that a forced end removes it whatever happens next.
    runtime::interrupt::TemporaryFilesLock temporary_files;
    temporary_files.add(candidate);
    FileDescriptor file(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    const int error = errno;
    // Locked while this object owns it, so a later run's clean-up leaves it alone (fs/leftovers.hpp).
    if (file.is_open() && !lock_new_temporary_file(file.get(), candidate)) {
      temporary_files.remove(candidate);
      continue;
    }
    if (file.is_open()) {
      temp_path_ = std::move(candidate);
      file_ = std::move(file);
      return;
    }
    temporary_files.remove(candidate);
    if (error != EEXIST)
      throw InstallerError::from_os_about(std::error_code(error, std::system_category()), folder);
  }
  throw InstallerError::from_os_about(std::error_code(EEXIST, std::system_category()), folder);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_path_(std::move(other.temp_path_)),
      permissions_(other.permissions_),
      file_(std::move(other.file_)),
      pending_(std::exchange(other.pending_, false)) {}

AtomicFile::~AtomicFile() {
  if (!pending_) return;
  try {
    file_.close();
  } catch (const InstallerError&) {
    // The file is being thrown away; a failed close changes nothing.
  }
  runtime::interrupt::TemporaryFilesLock temporary_files;
  ::unlink(temp_path_.c_str());
  temporary_files.remove(temp_path_);
}

void AtomicFile::write(std::string_view data) {
  if (!pending_) throw InstallerError("the file was already committed");
  file_.write_all(data);
}

void AtomicFile::commit() {
  commit_if([] { return true; });
}

bool AtomicFile::commit_if(const std::function<bool()>& still_current) {
  if (!pending_) throw InstallerError("the file was already committed");
  if (permissions_ == TargetPermissions::keep) {
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
      copy_owner_and_mode(file_.get(), status);
    } else if (errno != ENOENT) {
      throw InstallerError::from_errno(errno);
    }
  }
  // fsync reaches the content that another descriptor (a ZIP writer's) wrote to the same file.
  if (::fsync(file_.get()) != 0) throw InstallerError::from_errno(errno);
  file_.close();
  {
    runtime::interrupt::TemporaryFilesLock temporary_files;
    if (!still_current()) {
      ::unlink(temp_path_.c_str());
      temporary_files.remove(temp_path_);
      pending_ = false;
      return false;
    }
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) throw InstallerError::from_errno(errno);
    temporary_files.remove(temp_path_);
  }
  pending_ = false;
  sync_folder(folder_of(target_));
  return true;
}

}  // namespace veltane::fs
