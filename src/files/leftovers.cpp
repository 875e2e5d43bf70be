// Finding and removing temporary files left by a killed run.
#include "files/leftovers.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "files/file_descriptor.hpp"
#include "os/file.hpp"

namespace veltane::files {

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

bool same_file(const os::FileStatus& a, const os::FileStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

void remove_if_abandoned(const std::filesystem::path& path) {
  FileDescriptor file(os::open_file(path, os::OpenFor::inspect));
  if (!file.is_open()) return;
  if (os::lock_file(file.get(), false) != 0) return;  // a running writer holds it
  os::FileStatus opened;
  os::FileStatus named;
  if (os::status_of(file.get(), opened) != 0 || os::status_of(path, false, named) != 0) return;
  // Renamed into place meanwhile and replaced by another file of that name: not ours to remove.
  if (!named.regular || !same_file(opened, named)) return;
  if (os::remove_file(path) != 0 && !os::removes_open_files) {
    // Abandoned all the same: removed once closed (a file another process opens meanwhile stays).
    file.close();
    os::remove_file(path);
  }
}

// A staged folder's writer holds a lock on the folder itself while it writes into it.
void remove_folder_if_abandoned(const std::filesystem::path& path) {
  FileDescriptor folder(os::open_file(path, os::OpenFor::inspect));
  if (!folder.is_open()) return;
  if (os::lock_file(folder.get(), false) != 0) return;  // a running writer holds it, or no lock here
  os::FileStatus opened;
  os::FileStatus named;
  if (os::status_of(folder.get(), opened) != 0 || os::status_of(path, false, named) != 0) return;
  // Only the folder that was locked, never a link or something renamed into its place meanwhile.
  if (!opened.directory || !named.directory || !same_file(opened, named)) return;
  std::error_code ignored;
  // Links inside are removed, never followed.
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

bool lock_new_temporary_folder(const std::filesystem::path& path, int& fd) {
  fd = os::open_file(path, os::OpenFor::inspect);
  if (fd < 0) return true;  // unlocked: a cleaner could not lock it either
  return lock_new_temporary_file(fd, path);
}

bool is_temporary_file_name(std::string_view name) {
  return matches(name, ".tmp", 16, is_lower_hex) || matches(name, ".part", 6, is_ascii_alnum);
}

bool lock_new_temporary_file(int fd, const std::filesystem::path& path) {
  // Without locks on this file system nothing can tell leftovers apart.
  if (os::lock_file(fd, true) != 0) return true;
  os::FileStatus opened;
  os::FileStatus named;
  if (os::status_of(fd, opened) != 0 || os::status_of(path, false, named) != 0) return false;
  return same_file(opened, named);
}

// Calls `visit(entry, name, prefix)` for each entry of `folder` (links not followed) whose name starts
// with ".<target_name>.", the prefix of everything a run stages beside that target.
template <typename Visit>
void for_each_staged_beside(const std::filesystem::path& folder, std::string_view target_name, Visit visit) {
  // Appended piece by piece: "." + std::string(…) trips a false -Wrestrict in the MinGW build.
  std::string prefix(1, '.');
  prefix.append(target_name).push_back('.');
  std::error_code error;
  const auto options = std::filesystem::directory_options::skip_permission_denied;
  for (std::filesystem::directory_iterator it(folder, options, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_symlink(ignored)) continue;
    const std::string name = os::utf8_of(it->path().filename());
    if (name.starts_with(prefix)) visit(*it, name, prefix);
  }
}

void remove_leftovers_of(const std::filesystem::path& folder, std::string_view target_name) {
  for_each_staged_beside(folder, target_name, [](const auto& entry, const std::string& name, const auto&) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && is_temporary_file_name(name)) remove_if_abandoned(entry.path());
  });
}

void remove_staged_folders_of(const std::filesystem::path& folder, std::string_view target_name) {
  for_each_staged_beside(folder, target_name,
                         [](const auto& entry, const std::string& name, const std::string& prefix) {
                           std::error_code ignored;
                           if (entry.is_directory(ignored) && name.size() == prefix.size() + 16 + 4 &&
                               matches(name, ".tmp", 16, is_lower_hex)) {
                             remove_folder_if_abandoned(entry.path());
                           }
                         });
}

void remove_leftovers(const std::filesystem::path& folder, Depth depth) {
  std::error_code error;
  const auto options = std::filesystem::directory_options::skip_permission_denied;
  const auto visit = [](const std::filesystem::directory_entry& entry) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored) &&
        is_temporary_file_name(os::utf8_of(entry.path().filename()))) {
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

}  // namespace veltane::files
