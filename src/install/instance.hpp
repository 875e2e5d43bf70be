// MultiMC / PrismLauncher instance generation, as a folder or a ZIP archive.
#pragma once

#include <filesystem>

#include "install/install_selection.hpp"
#include "runtime/progress.hpp"

namespace veltane::install::instance {

void install(const InstallSelection& selection, const std::filesystem::path& output_dir,
             bool copy_profile_path, bool generate_zip, const runtime::Progress& progress);

}  // namespace veltane::install::instance
