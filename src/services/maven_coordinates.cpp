// Maven coordinates and the repository-layout path of their jar.
#include "services/maven_coordinates.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "errors.hpp"

namespace veltane::actions {

bool is_plain_path_part(std::string_view part) {
  return part != ".." && part.find_first_of("/\\") == std::string_view::npos;
}

std::string split_artifact(std::string_view name) {
  const auto first = name.find(':');
  const auto second = first == std::string_view::npos ? first : name.find(':', first + 1);
  if (second == std::string_view::npos) {
    throw InstallerError(fmt::format("Invalid library name '{}': expected group:artifact:version", name));
  }
  const auto group = name.substr(0, first);
  const auto artifact = name.substr(first + 1, second - first - 1);
  const auto version = name.substr(second + 1);
  // Every "." of the group becomes "/", so a group can only escape by making the path absolute.
  const bool rooted_group =
      group.empty() || group.front() == '.' || group.front() == '/' || group.front() == '\\';
  if (rooted_group || !is_plain_path_part(artifact) || !is_plain_path_part(version)) {
    throw InstallerError(fmt::format("Library name '{}' points outside the libraries directory", name));
  }
  std::string group_path(group);
  std::replace(group_path.begin(), group_path.end(), '.', '/');
  return fmt::format("{}/{}/{}/{}-{}.jar", group_path, artifact, version, artifact, version);
}

std::filesystem::path library_path(const std::filesystem::path& libraries, std::string_view name) {
  return libraries / split_artifact(name);
}

}  // namespace veltane::actions
