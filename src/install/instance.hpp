// MultiMC / PrismLauncher instance generation, as a folder or a ZIP archive.
#pragma once

#include <filesystem>
#include <string>

#include "install/install_selection.hpp"
#include "runtime/progress.hpp"

namespace veltane::install::instance {

// Returns the next step for the player: where the instance is and how to import it.
std::string install(const InstallSelection& selection, const std::filesystem::path& output_dir,
                    bool copy_profile_path, bool generate_zip, const runtime::Progress& progress);

}  // namespace veltane::install::instance
