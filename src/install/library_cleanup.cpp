// Removing the libraries an update left unused.
#include "install/library_cleanup.hpp"

#include <set>
#include <string_view>
#include <system_error>

#include "os/file.hpp"

namespace veltane::install {

namespace {

constexpr std::string_view libraries_prefix = "libraries/";

// A file below "libraries/" written as the installer writes class-path entries.
bool is_library_entry(std::string_view entry) {
  if (!entry.starts_with(libraries_prefix) || entry.find('\\') != std::string_view::npos) return false;
  entry.remove_prefix(libraries_prefix.size());
  for (;;) {
    const auto end = entry.find('/');
    const std::string_view part = entry.substr(0, end);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    entry.remove_prefix(end + 1);
  }
}

}  // namespace

std::vector<std::string> obsolete_libraries(const std::vector<std::string>& old_class_path,
                                            const std::vector<std::string>& new_class_path,
                                            const std::vector<std::vector<std::string>>& still_used) {
  std::set<std::string_view> kept(new_class_path.begin(), new_class_path.end());
  for (const auto& class_path : still_used) kept.insert(class_path.begin(), class_path.end());
  std::vector<std::string> obsolete;
  std::set<std::string_view> seen;
  for (const std::string& entry : old_class_path) {
    if (kept.contains(entry) || !is_library_entry(entry) || !seen.insert(entry).second) continue;
    obsolete.push_back(entry);
  }
  return obsolete;
}

void remove_libraries(const std::filesystem::path& server_dir, const std::vector<std::string>& entries) {
  const std::filesystem::path libraries = server_dir / "libraries";
  for (const std::string& entry : entries) {
    const std::filesystem::path file = server_dir / os::path_from_utf8(entry);
    std::error_code error;
    // A folder of that name is nothing the installer wrote.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, error))) continue;
    std::filesystem::remove(file, error);
    // Up to the libraries folder, each folder that is now empty (remove refuses one that is not).
    for (std::filesystem::path folder = file.parent_path(); folder != libraries && folder.has_relative_path();
         folder = folder.parent_path()) {
      if (!std::filesystem::remove(folder, error)) break;
    }
  }
}

}  // namespace veltane::install
