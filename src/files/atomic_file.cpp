// Replaces a file through a temporary file and a rename.
#include "files/atomic_file.hpp"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"
#include "text/path_text.hpp"

namespace veltane::files {

namespace {

std::filesystem::path folder_of(const std::filesystem::path& target) {
  const auto parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::filesystem::path through_links(std::filesystem::path target) {
  std::error_code error;
  if (!std::filesystem::is_symlink(target, error)) return target;
  auto resolved = std::filesystem::canonical(target, error);
  if (error == std::errc::no_such_file_or_directory) {
    // A link to nothing: the user's own set-up, which guessing a place to write to could break.
    std::error_code ignored;
    const auto points_to = std::filesystem::read_symlink(target, ignored);
    throw InstallerError(
        locales::translate("files.error.dangling_link",
                           {{"path", text::path_text(target)}, {"target", text::path_text(points_to)}}));
  }
  if (error) throw InstallerError::from_os_about(error, target);
  return resolved;
}

// The target as the options say, checked and with its folders made, before the temporary file is created.
std::filesystem::path prepare(std::filesystem::path target, const AtomicFileOptions& options) {
  if (options.link == TargetLink::write_through) target = through_links(std::move(target));
  if (options.folder_at_target == FolderAtTarget::fails_at_once) {
    os::FileStatus existing;
    if (os::status_of(target, true, existing) == 0 && existing.directory) {
      throw InstallerError::from_os_about(std::error_code(EISDIR, std::generic_category()), target);
    }
  }
  if (options.missing_folders == MissingFolders::create && target.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) throw InstallerError::from_os_about(error, target.parent_path());
  }
  return target;
}

// Where owner and group cannot be given (or the file system has no owners) the file is still written,
// as the running user's.
void give_owner_and_mode(int fd, const os::FileStatus& original) {
  if (os::copy_owner_and_mode(fd, original) != 0) throw InstallerError::from_errno(errno);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, AtomicFileMode mode)
    : target_(prepare(std::move(target), options_of(mode))),
      options_(options_of(mode)),
      temporary_(folder_of(target_), os::utf8_of(target_.filename()), options_.temporary_name) {
  if (options_.permissions == TargetPermissions::from_umask &&
      os::give_new_file_mode(temporary_.file().get()) != 0) {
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
    os::FileStatus status;
    if (os::status_of(target_, true, status) == 0) {
      give_owner_and_mode(temporary_.file().get(), status);
    } else if (errno != ENOENT) {
      throw InstallerError::from_errno(errno);
    }
  }
  const bool synced = options_.durability == Durability::synced;
  // fsync reaches the content that another descriptor (a ZIP writer's) wrote to the same file.
  if (synced && os::sync_file(temporary_.file().get()) != 0) throw InstallerError::from_errno(errno);
  temporary_.close();
  const bool renamed = temporary_.rename_over(target_, still_current);
  pending_ = false;
  if (renamed && synced) os::sync_folder(folder_of(target_));
  return renamed;
}

}  // namespace veltane::files
