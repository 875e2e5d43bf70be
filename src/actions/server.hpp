// Dedicated server installation and start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/install_selection.hpp"
#include "ui/installation_result.hpp"
#include "ui/progress_channel.hpp"

namespace veltane::actions::server {

void install(const InstallSelection& selection, const std::filesystem::path& server_dir, bool download_server,
             const ui::ProgressSender& progress);

// Installs when the directory holds no launch archive for this game version, then starts the server.
// The wait for the server runs as a background task (ui/background_tasks.hpp) that the process joins.
ui::InstallationResult install_and_run(const InstallSelection& selection, const std::filesystem::path& server_dir,
                                       const std::optional<std::filesystem::path>& java,
                                       const std::optional<std::vector<std::string>>& java_args,
                                       const ui::ProgressSender& progress);

}  // namespace veltane::actions::server
