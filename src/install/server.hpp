// Dedicated server installation and start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/install_selection.hpp"
#include "install/installation_record.hpp"
#include "install/installation_result.hpp"
#include "runtime/progress.hpp"

namespace veltane::install::server {

// Prepares the server directory: libraries, Wendle (when included), the launch archive and, when asked,
// the game's server jar. `server_dir` is the directory as entered.
void install_path(const InstallSelection& selection, const std::filesystem::path& server_dir,
                  bool download_server, const runtime::Progress& progress);

// install_path, then the closing report. Returns the next step for the admin: where the server is and how
// to start it, or first how to get the game's server jar when it is not there.
std::string install(const InstallSelection& selection, const std::filesystem::path& server_dir,
                    bool download_server, const runtime::Progress& progress);

// Installs when the directory does not hold the installation asked for (install/installation_record.hpp:
// game version, loader and its resolved version, resolved generation, Wendle or not) complete, with every
// class-path file and the game's server jar an archive; then starts the server. The report's next step
// says why it installed again (also a progress line) and, until eula.txt says it is accepted, that the
// game asks for its EULA on the first start. The wait for the server runs as a background task
// (runtime/background_tasks.hpp) that the process joins; the process then exits with the server's status.
InstallationReport install_and_run(const InstallSelection& selection, const std::filesystem::path& server_dir,
                                   const std::optional<std::filesystem::path>& java,
                                   const std::optional<std::vector<std::string>>& java_args,
                                   const runtime::Progress& progress);

// What `selection` installs, as a launch archive records it; without --gen, the service's stable generation
// (one request, which the installation makes anyway).
InstallationRecord requested_record(const InstallSelection& selection);

// The Wendle version becomes part of the file name "wendle-<version>.jar" below "libraries": it must be a
// plain file name (files/file_name.hpp) that leaves room for the rest.
void check_wendle_version(std::string_view version);

// The Main-Class of the Fabric loader jar just downloaded to `jar`. A file that is no ZIP archive is
// removed, so that no later run takes it for the library, and the error names it.
std::string loader_jar_main_class(const std::filesystem::path& jar);

}  // namespace veltane::install::server
