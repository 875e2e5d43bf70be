// present_file_matches: the file's size, then its digest over its bytes in pieces.
#include "net/present_file.hpp"

#include <cerrno>
#include <system_error>

#include "files/file_descriptor.hpp"
#include "os/file.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::net {

bool present_file_matches(const std::filesystem::path& path, const Checksum& checksum,
                          std::optional<std::uint64_t> size) {
  // Where opening follows a link anyway (Windows), the link is told apart first.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) || error) return false;
  const files::FileDescriptor file(os::open_file(path, os::OpenFor::inspect));
  if (!file.is_open()) return false;
  os::FileStatus status;
  if (os::status_of(file.get(), status) != 0 || !status.regular) return false;
  if (size && static_cast<std::uint64_t>(status.size) != *size) return false;

  Hasher hasher(checksum.algorithm);
  char buffer[64 * 1024];
  for (;;) {
    // A large server jar takes a moment: an interruption need not wait for it.
    runtime::interrupt::check();
    const long long count = os::read_some(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 0) break;
    hasher.update({buffer, static_cast<std::size_t>(count)});
  }
  return hasher.hex() == checksum.hex;
}

}  // namespace veltane::net
