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

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, TargetPermissions permissions)
    : target_(std::move(target)), permissions_(permissions) {
  std::random_device entropy;
  std::mt19937_64 generator(entropy());
  const auto folder = folder_of(target_);
  for (int attempt = 0; attempt < creation_attempts; ++attempt) {
    auto candidate = folder / fmt::format(".{}.{:016x}.tmp", target_.filename().string(),
                                          static_cast<std::uint64_t>(generator()));
    FileDescriptor file(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.is_open()) {
      temp_path_ = std::move(candidate);
      file_ = std::move(file);
      return;
    }
    if (errno != EEXIST) throw InstallerError::from_errno(errno, folder);
  }
  throw InstallerError::from_errno(EEXIST, folder);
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
  ::unlink(temp_path_.c_str());
}

void AtomicFile::write(std::string_view data) {
  if (!pending_) throw InstallerError("the file was already committed");
  file_.write_all(data);
}

void AtomicFile::commit() {
  if (!pending_) throw InstallerError("the file was already committed");
  if (permissions_ == TargetPermissions::keep) {
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
      if (::fchmod(file_.get(), status.st_mode & 07777) != 0) throw InstallerError::from_errno(errno);
    } else if (errno != ENOENT) {
      throw InstallerError::from_errno(errno);
    }
  }
  // fsync reaches the content that another descriptor (a ZIP writer's) wrote to the same file.
  if (::fsync(file_.get()) != 0) throw InstallerError::from_errno(errno);
  file_.close();
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) throw InstallerError::from_errno(errno, target_);
  pending_ = false;
  sync_folder(folder_of(target_));
}

}  // namespace veltane::fs
