// Reads a whole file into memory.
#include "files/read_file.hpp"

#include <cerrno>

#include "errors.hpp"
#include "os/file.hpp"

namespace veltane::files {

// Files are read here without asking for their size: a descriptor is opened, then read in a loop
// until a read returns 0 bytes or, for a head, enough bytes are in. Both loops repeat a read that
// a signal interrupted and turn other failures into an error built from errno and the path.
std::string read_file(const std::filesystem::path& path) {
  return read_all(open_for_reading(path), path);
}

std::string read_head(const std::filesystem::path& path, std::size_t bytes) {
  const FileDescriptor file = open_for_reading(path);
  std::string head(bytes, '\0');
  std::size_t filled = 0;
  // One read may deliver less than asked: with bytes = 100 and a first read of 60, the next asks
  // for 40 at offset 60.
  while (filled < bytes) {
    const long long count = os::read_some(file.get(), head.data() + filled, bytes - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), path);
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  // Drops the zero bytes left over when the file ended early.
  head.resize(filled);
  return head;
}

FileDescriptor open_for_reading(const std::filesystem::path& path) {
  FileDescriptor file(os::open_file(path, os::OpenFor::read));
  if (!file.is_open())
    throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), path);
  return file;
}

std::string read_all(const FileDescriptor& file, const std::filesystem::path& path) {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const long long count = os::read_some(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), path);
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

}  // namespace veltane::files
