// Library upgrade components of an instance: one patch per library the loader service lists.
#pragma once

#include <string>
#include <string_view>

#include "services/meta.hpp"

namespace veltane::launcher_files {

// From a library name group:artifact:version (the group may itself hold ":"): the text between the
// first and the last ":", the text before the last ":" with every ":" made ".", the text after it.
struct LibraryComponent {
  std::string artifact;
  std::string uid;
  std::string version;

  // A name with fewer than two ":" is an InstallerError.
  static LibraryComponent from_name(std::string_view name);
};

// The patch text: one line, no line feed at the end; every inserted value is a JSON string.
std::string library_upgrade_patch(const services::meta::ProfileJsonLibrary& library,
                                  const LibraryComponent& component);

}  // namespace veltane::launcher_files
