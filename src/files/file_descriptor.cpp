// Owner of a POSIX file descriptor.
#include "files/file_descriptor.hpp"

#include <cerrno>

#include "errors.hpp"
#include "os/file.hpp"

namespace veltane::files {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) os::close_file(fd_);
}

void FileDescriptor::write_all(std::string_view data) const {
  while (!data.empty()) {
    const long long written = os::write_some(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw InstallerError::from_errno(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

void FileDescriptor::close() {
  const int fd = std::exchange(fd_, -1);
  // On Linux the descriptor is released even when close fails, so it is never retried.
  if (fd >= 0 && os::close_file(fd) != 0 && errno != EINTR) throw InstallerError::from_errno(errno);
}

}  // namespace veltane::files
