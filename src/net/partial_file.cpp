// PartialFile: mkstemps beside the destination, rename on commit, unlink otherwise.
#include "net/partial_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "errors.hpp"
#include "fs/leftovers.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::net {
namespace {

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

}  // namespace

PartialFile::PartialFile(std::filesystem::path destination) : destination_(std::move(destination)) {
  struct stat existing {};
  if (::stat(destination_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    throw InstallerError::from_os_about(std::error_code(EISDIR, std::system_category()), destination_);
  }
  std::filesystem::path folder = destination_.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw InstallerError::from_os_about(error, folder);
  }
  // Long names are shortened so the temporary name stays within the file system's name limit.
  std::string name = destination_.filename().string().substr(0, 200);
  // The name's form is what a later run's clean-up looks for (fs/leftovers.hpp); the lock tells it that
  // this file is still being written.
  std::string pattern = (folder / ("." + name + ".XXXXXX.part")).string();
  const mode_t mode = 0666 & ~current_umask();
  runtime::interrupt::TemporaryFilesLock temporary_files;
  for (;;) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkstemps(buffer.data(), 5);
    if (fd_ < 0) throw InstallerError::from_os_about(std::error_code(errno, std::system_category()), folder);
    temporary_ = buffer.data();
    try {
      temporary_files.add(temporary_);
    } catch (...) {
      ::close(fd_);
      ::unlink(temporary_.c_str());
      throw;
    }
    if (veltane::fs::lock_new_temporary_file(fd_, temporary_)) break;
    // A later run's clean-up took the name between creation and lock: the file is gone, try another.
    ::close(fd_);
    temporary_files.remove(temporary_);
  }
  // mkstemps creates 0600; a downloaded file gets the permissions an ordinary new file would.
  if (::fchmod(fd_, mode) != 0) {
    int error = errno;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    temporary_files.remove(temporary_);
    throw InstallerError::from_errno(error);
  }
}

PartialFile::~PartialFile() {
  if (fd_ >= 0) ::close(fd_);
  if (committed_) return;
  runtime::interrupt::TemporaryFilesLock temporary_files;
  ::unlink(temporary_.c_str());
  temporary_files.remove(temporary_);
}

void PartialFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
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
  if (::close(fd) != 0) throw InstallerError::from_errno(errno);
  runtime::interrupt::TemporaryFilesLock temporary_files;
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) throw InstallerError::from_errno(errno);
  temporary_files.remove(temporary_);
  committed_ = true;
}

}  // namespace veltane::net
