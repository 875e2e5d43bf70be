// What a server installation is, recorded in its launch archive's manifest, so that `server … run` can
// tell whether the folder holds the installation the command asks for, and an update which libraries the
// installation it replaces had written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/loader_type.hpp"

namespace veltane::install {

struct InstallationRecord {
  std::string game_version;  // the game version id (the manifest's own "Minecraft-Version")
  services::LoaderType loader_type = services::LoaderType::Fabric;
  std::string loader_version;    // as resolved: "latest" and "stable" are recorded as the version they chose
  std::uint32_t generation = 0;  // as resolved: the service's stable one when none was asked for
  bool wendle = true;
  std::optional<std::string> wendle_version;  // recorded for the admin; not compared
};

// The attributes the record adds to the launch archive's manifest, after the class path (the game version
// is the manifest's "Minecraft-Version", written as before).
std::vector<std::pair<std::string, std::string>> record_attributes(const InstallationRecord& record);

// A launch archive's manifest as far as a run and an update look at it.
struct InstalledServer {
  // Nothing when the manifest carries no record (written before records were, or by hand).
  std::optional<InstallationRecord> record;
  // The class path, "/"-separated and relative to the server folder, in its order.
  std::vector<std::string> class_path;
};

// Reads the manifest text of a launch archive. A record needs every one of its attributes and a loader
// and generation that read back; anything less is no record.
InstalledServer read_installed_server(std::string_view manifest);

// The one line that says why an installed server is not the one asked for, in the user's language;
// empty when the two are the same installation (the Wendle version is not compared: a newer Wendle
// alone does not reinstall).
std::string reinstall_reason(const InstallationRecord& installed, const InstallationRecord& requested);

// A class-path file a server can start from: a regular file that begins as a ZIP archive does. A file of
// zero bytes (or any other) is not one.
bool is_archive_file(const std::filesystem::path& path);

}  // namespace veltane::install
