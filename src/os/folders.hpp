// Where the user's folders are.
#pragma once

#include <filesystem>
#include <optional>

namespace veltane::os {

// The user's home folder: HOME, else the account's home (POSIX); USERPROFILE (Windows).
std::optional<std::filesystem::path> home_folder();

// The folder the game's launcher keeps ".minecraft" in by default: the home folder on Linux,
// %APPDATA% on Windows. Nothing when unknown.
std::optional<std::filesystem::path> launcher_data_parent();

// Whether the launcher may also live in the Flatpak sandbox's folder below the home folder.
constexpr bool has_flatpak_launcher() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

}  // namespace veltane::os
