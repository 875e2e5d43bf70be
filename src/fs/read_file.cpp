// Reads a whole file into memory.
#include "fs/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "errors.hpp"

namespace veltane::fs {

// Opens a file and collects its content in blocks of up to 64 KiB until a read returns 0, so the
// size need not be known beforehand; an interrupted read is repeated, and other failures throw
// with errno and the path.
std::string read_file(const std::filesystem::path& path) {
  return read_all(open_for_reading(path), path);
}

FileDescriptor open_for_reading(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.is_open())
    throw InstallerError::from_os_about(std::error_code(errno, std::system_category()), path);
  return file;
}

std::string read_all(const FileDescriptor& file, const std::filesystem::path& path) {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw InstallerError::from_os_about(std::error_code(errno, std::system_category()), path);
    }
    if (count == 0) break;
    // Only count bytes are new; the rest of the buffer may hold data from an earlier read.
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

}  // namespace veltane::fs
