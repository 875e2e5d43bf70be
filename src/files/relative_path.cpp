// Paths inside a folder, written the way archives and manifests store them.
#include "files/relative_path.hpp"

#include <algorithm>
#include <vector>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"
#include "text/utf8.hpp"

namespace veltane::files {

namespace {

// A trailing separator shows up as an empty component; it names no folder of its own.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::optional<std::string> portable_relative_path(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder) {
  const auto file_parts = components(file);
  const auto folder_parts = components(folder);
  if (folder_parts.size() > file_parts.size() ||
      !std::equal(folder_parts.begin(), folder_parts.end(), file_parts.begin())) {
    throw InstallerError(
        locales::translate("files.error.not_below", {{"file", file.string()}, {"folder", folder.string()}}));
  }
  std::string relative;
  for (auto part = file_parts.begin() + static_cast<std::ptrdiff_t>(folder_parts.size());
       part != file_parts.end(); ++part) {
    if (!relative.empty()) relative += '/';
    relative += os::utf8_of(*part);
  }
  if (!text::is_valid_utf8(relative)) return std::nullopt;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}

}  // namespace veltane::files
