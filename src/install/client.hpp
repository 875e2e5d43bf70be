// Client installation for the official launcher: two version entries, the Wendle agent, the profile.
#pragma once

#include <filesystem>
#include <string>

#include "install/install_selection.hpp"
#include "runtime/progress.hpp"

namespace veltane::install::client {

// Held (flock) in the game folder while an installation deletes and writes version entries and edits
// the profiles file; removed when it is done.
inline constexpr const char* lock_file_name = ".veltane-installer.lock";

// Returns the next step for the player: the profile to pick in the launcher.
std::string install(const InstallSelection& selection, const std::filesystem::path& destination,
                    bool update_profiles, const runtime::Progress& progress);

}  // namespace veltane::install::client
