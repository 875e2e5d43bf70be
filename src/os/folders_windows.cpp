#include <cstdlib>

#include "os/file.hpp"
#include "os/folders.hpp"

namespace veltane::os {
namespace {

// The environment arrives in UTF-8 (the program's manifest makes it the process code page).
std::optional<std::filesystem::path> folder_from(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return path_from_utf8(value);
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (auto profile = folder_from("USERPROFILE")) return profile;
  return folder_from("HOME");
}

std::optional<std::filesystem::path> launcher_data_parent() {
  if (auto roaming = folder_from("APPDATA")) return roaming;
  return home_folder();
}

}  // namespace veltane::os
