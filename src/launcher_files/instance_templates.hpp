// The fixed texts of an instance: instance.cfg, the component list and the intermediary patch.
#pragma once

#include <string>
#include <string_view>

#include "text/json_record.hpp"

namespace veltane::launcher_files {

// Replaces every occurrence of `placeholder`, left to right; inserted text is not searched again.
std::string replace_all(std::string text, std::string_view placeholder, std::string_view value);

struct ComponentListValues {
  std::string mc_version;
  std::string intermediary_ver;
  std::string loader_version;
  std::string loader_name;
  std::string loader_uid;
  std::string lwjgl_version;
  std::string lwjgl_major_ver;
  std::string lwjgl_uid;
};

// The component list template with its placeholders substituted, as text. Every placeholder sits
// inside a JSON string, so values are inserted escaped as string content.
std::string component_list_text(const ComponentListValues& values);
// The same, parsed (member order kept); a parse failure is an InstallerError.
text::Json component_list(const ComponentListValues& values);

// The intermediary patch text, ending with a line feed. `library_url` is the repository as a library
// "url": ending with "/".
std::string intermediary_patch(std::string_view mc_version, std::string_view intermediary_ver,
                               std::string_view intermediary_maven, std::string_view library_url);

// instance.cfg: eight lines, no line feed after the last.
std::string instance_cfg(std::string_view profile_name);

}  // namespace veltane::launcher_files
