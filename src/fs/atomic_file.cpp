// Replaces a file through a temporary file and a rename.
#include "fs/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "errors.hpp"

namespace veltane::fs {

namespace {

std::filesystem::path folder_of(const std::filesystem::path& target) {
  const auto parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Best effort: makes the rename itself survive a crash. The content is already safe when this fails.
void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.is_open()) ::fsync(directory.get());
}

std::filesystem::path through_links(std::filesystem::path target) {
  std::error_code error;
  if (!std::filesystem::is_symlink(target, error)) return target;
  auto resolved = std::filesystem::canonical(target, error);
  if (error) throw InstallerError::from_os_about(error, target);
  return resolved;
}

// The target as the options say, checked and with its folders made, before the temporary file is created.
std::filesystem::path prepare(std::filesystem::path target, const AtomicFileOptions& options) {
  if (options.link == TargetLink::write_through) target = through_links(std::move(target));
  if (options.folder_at_target == FolderAtTarget::fails_at_once) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
      throw InstallerError::from_os_about(std::error_code(EISDIR, std::system_category()), target);
    }
  }
  if (options.missing_folders == MissingFolders::create && target.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) throw InstallerError::from_os_about(error, target.parent_path());
  }
  return target;
}

// The process umask, read without changing it (umask(2) would race with other threads creating files).
mode_t current_umask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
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

AtomicFile::AtomicFile(std::filesystem::path target, AtomicFileOptions options)
    : target_(prepare(std::move(target), options)),
      options_(options),
      temporary_(folder_of(target_), target_.filename().native(), options.temporary_name) {
  if (options_.permissions == TargetPermissions::from_umask &&
      ::fchmod(temporary_.file().get(), 0666 & ~current_umask()) != 0) {
    throw InstallerError::from_errno(errno);
  }
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      options_(other.options_),
      temporary_(std::move(other.temporary_)),
      pending_(std::exchange(other.pending_, false)) {}

void AtomicFile::write(std::string_view data) {
  if (!pending_) throw InstallerError("the file was already committed");
  temporary_.file().write_all(data);
}

void AtomicFile::commit() {
  commit_if([] { return true; });
}

bool AtomicFile::commit_if(const std::function<bool()>& still_current) {
  if (!pending_) throw InstallerError("the file was already committed");
  if (options_.permissions == TargetPermissions::keep) {
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
      copy_owner_and_mode(temporary_.file().get(), status);
    } else if (errno != ENOENT) {
      throw InstallerError::from_errno(errno);
    }
  }
  const bool synced = options_.durability == Durability::synced;
  // fsync reaches the content that another descriptor (a ZIP writer's) wrote to the same file.
  if (synced && ::fsync(temporary_.file().get()) != 0) throw InstallerError::from_errno(errno);
  temporary_.close();
  const bool renamed = temporary_.rename_over(target_, still_current);
  pending_ = false;
  if (renamed && synced) sync_folder(folder_of(target_));
  return renamed;
}

}  // namespace veltane::fs
