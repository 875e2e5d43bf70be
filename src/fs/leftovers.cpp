// Finding and removing temporary files left by a killed run.
#include "fs/leftovers.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "fs/file_descriptor.hpp"

namespace veltane::fs {

namespace {

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ".<at least one byte>.<random part>.<suffix>", the random part `length` bytes that pass `allowed`.
bool matches(std::string_view name, std::string_view suffix, std::size_t length, bool (*allowed)(char)) {
  if (!name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  if (name.size() < 2 + 1 + length || name.front() != '.') return false;
  const std::string_view random = name.substr(name.size() - length);
  return name[name.size() - length - 1] == '.' && std::all_of(random.begin(), random.end(), allowed);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void remove_if_abandoned(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.is_open()) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // a running writer holds it
  struct stat opened {};
  struct stat named {};
  if (::fstat(file.get(), &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return;
  // Renamed into place meanwhile and replaced by another file of that name: not ours to remove.
  if (!S_ISREG(named.st_mode) || !same_file(opened, named)) return;
  ::unlink(path.c_str());
}

}  // namespace

bool is_temporary_file_name(std::string_view name) {
  return matches(name, ".tmp", 16, is_lower_hex) || matches(name, ".part", 6, is_ascii_alnum);
}

bool lock_new_temporary_file(int fd, const std::filesystem::path& path) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return true;  // no locks on this file system: nothing can tell leftovers apart
  }
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return same_file(opened, named);
}

void remove_leftovers(const std::filesystem::path& folder, Depth depth) {
  std::error_code error;
  const auto options = std::filesystem::directory_options::skip_permission_denied;
  const auto visit = [](const std::filesystem::directory_entry& entry) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored) &&
        is_temporary_file_name(entry.path().filename().native())) {
      remove_if_abandoned(entry.path());
    }
  };
  if (depth == Depth::folder_only) {
    for (std::filesystem::directory_iterator it(folder, options, error), end; !error && it != end;
         it.increment(error)) {
      visit(*it);
    }
  } else {
    for (std::filesystem::recursive_directory_iterator it(folder, options, error), end; !error && it != end;
         it.increment(error)) {
      visit(*it);
    }
  }
}

}  // namespace veltane::fs
