// PartialFile: a new uniquely named file beside the destination, rename on commit, unlink otherwise.
#include "net/partial_file.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include "errors.hpp"
#include "fs/leftovers.hpp"
#include "os/file.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::net {

PartialFile::PartialFile(std::filesystem::path destination) : destination_(std::move(destination)) {
  os::FileStatus existing;
  if (os::status_of(destination_, true, existing) == 0 && existing.directory) {
    throw InstallerError::from_os_about(std::error_code(EISDIR, std::generic_category()), destination_);
  }
  std::filesystem::path folder = destination_.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw InstallerError::from_os_about(error, folder);
  }
  // Long names are shortened so the temporary name stays within the file system's name limit.
  std::string name = os::utf8_of(destination_.filename()).substr(0, 200);
  // The name's form is what a later run's clean-up looks for (fs/leftovers.hpp); the lock tells it that
  // this file is still being written.
  const std::string pattern = os::utf8_of(folder / os::path_from_utf8("." + name + ".XXXXXX.part"));
  runtime::interrupt::TemporaryFilesLock temporary_files;
  for (;;) {
    std::string name_chosen = pattern;
    fd_ = os::create_unique_file(name_chosen, 5);
    if (fd_ < 0) throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), folder);
    temporary_ = os::path_from_utf8(name_chosen);
    try {
      temporary_files.add(temporary_);
    } catch (...) {
      os::close_file(fd_);
      os::remove_file(temporary_);
      throw;
    }
    if (veltane::fs::lock_new_temporary_file(fd_, temporary_)) break;
    // A later run's clean-up took the name between creation and lock: the file is gone, try another.
    os::close_file(fd_);
    temporary_files.remove(temporary_);
  }
}

PartialFile::~PartialFile() {
  if (fd_ >= 0) os::close_file(fd_);
  if (committed_) return;
  runtime::interrupt::TemporaryFilesLock temporary_files;
  os::remove_file(temporary_);
  temporary_files.remove(temporary_);
}

void PartialFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const long long written = os::write_some(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw InstallerError::from_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PartialFile::commit() {
  int fd = fd_;
  fd_ = -1;
  if (os::close_file(fd) != 0) throw InstallerError::from_errno(errno);
  runtime::interrupt::TemporaryFilesLock temporary_files;
  if (os::replace_file(temporary_, destination_) != 0) throw InstallerError::from_errno(errno);
  temporary_files.remove(temporary_);
  committed_ = true;
}

}  // namespace veltane::net
