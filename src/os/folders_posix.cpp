/*
 * Takes the home folder from HOME, else from the password database, and uses it as the launcher's
 * parent folder too.
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "os/folders.hpp"

namespace veltane::os {

std::optional<std::filesystem::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home);

  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096U);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the entry did not fit; the buffer doubles until it does.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0')
    return std::filesystem::path(found->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> launcher_data_parent() {
  return home_folder();
}

}  // namespace veltane::os
