// Maven coordinates and the repository-layout path of their jar.
#include "services/maven_coordinates.hpp"

#include <fmt/format.h>

#include "errors.hpp"
#include "files/file_name.hpp"
#include "locales/catalogue.hpp"
#include "text/printable.hpp"

namespace veltane::services {

namespace {

// Every folder and the jar of the path must be one plain file name.
void require_plain_part(std::string_view name, std::string_view what, std::string_view part,
                        std::size_t added_bytes = 0) {
  // file_name_problem returns a text only when it refuses the part. added_bytes stands for the
  // rest of a longer file name that the part will sit in.
  if (const auto problem = files::file_name_problem(part, added_bytes)) {
    throw InstallerError(
        locales::translate("maven.error.not_a_library_path", {{"name", text::printable(name)},
                                                              {"part_name", locales::translate(what)},
                                                              {"part", text::printable(part)},
                                                              {"problem", *problem}}));
  }
}

}  // namespace

std::string split_artifact(std::string_view name) {
  const auto first = name.find(':');
  // With no first colon, npos is carried over, so the one test below refuses names with no colon
  // and names with a single one.
  const auto second = first == std::string_view::npos ? first : name.find(':', first + 1);
  if (second == std::string_view::npos) {
    throw InstallerError(
        locales::translate("maven.error.invalid_library_name", {{"name", text::printable(name)}}));
  }
  const auto group = name.substr(0, first);
  const auto artifact = name.substr(first + 1, second - first - 1);
  // Further colons stay in the version: "a:b:1:x" gives "1:x", which is then judged as one file
  // name.
  const auto version = name.substr(second + 1);
  // Every "." of the group starts a folder.
  std::string group_path;
  // "net.fabricmc" gives "net" from 0, then "fabricmc" from 4. The break comes after the check, so
  // the last segment, or an empty group, is checked too.
  for (std::size_t start = 0;;) {
    const auto dot = group.find('.', start);
    const auto segment = group.substr(start, dot == std::string_view::npos ? dot : dot - start);
    require_plain_part(name, "maven.part.group", segment);
    group_path.append(segment);
    if (dot == std::string_view::npos) break;
    group_path += '/';
    start = dot + 1;
  }
  require_plain_part(name, "maven.part.artifact", artifact);
  // Checked twice: here as a folder, below inside the jar's name. "fabric-loader" and "0.16.9"
  // give 6 bytes plus 13 + 5, the 24 of the whole name.
  require_plain_part(name, "maven.part.version", version);
  // The jar's own name: artifact, "-", version, ".jar".
  require_plain_part(name, "version", version, artifact.size() + 5);
  return fmt::format("{}/{}/{}/{}-{}.jar", group_path, artifact, version, artifact, version);
}

std::filesystem::path library_path(const std::filesystem::path& libraries, std::string_view name) {
  // Joining an absolute path would discard `libraries`. The refusal of empty group segments keeps
  // the result from starting with "/".
  return libraries / split_artifact(name);
}

}  // namespace veltane::services
