// Client installation: fetch everything first, then replace the two version entries and update the
// launcher profile.
#include "actions/client.hpp"

#include <fmt/format.h>

#include <system_error>

#include "actions/agent_argument.hpp"
#include "actions/launcher_profiles.hpp"
#include "actions/path_text.hpp"
#include "actions/prefetch.hpp"
#include "actions/version_entry_name.hpp"
#include "actions/writer.hpp"
#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/manifest.hpp"
#include "net/maven.hpp"
#include "net/meta.hpp"

namespace veltane::actions::client {

namespace fs = std::filesystem;
using net::Json;

namespace {

// Installs a client version into a launcher folder. install() collects the remote data first: the
// generation number, both launch documents and, if selected, the agent jar. Only after both entry
// names pass the check here does it delete the old entries under "versions" and write new ones
// through one DirectoryWriter. That order matters, because a download or name that fails before
// the deletion leaves the existing entries in place. The profile update runs last, so it refers to
// an entry already written.
void require_plain_entry_name(const std::string& name, std::string_view what) {
  if (!is_plain_path_component(name)) {
    throw InstallerError(
        fmt::format("The {} \"{}\" sent by the service is not a plain folder name; nothing was "
                    "changed below the versions folder.",
                    what, lossy_utf8(name)));
  }
}

// An entry that cannot even be inspected counts as absent; a failed removal ends the installation.
void remove_entry(const fs::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link is still found, and remove_all
  // then deletes the link and leaves its target alone.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return;
  fs::remove_all(path, error);
  if (error) throw InstallerError::from_os(error);
}

// Follows links, unlike remove_entry, so a linked destination is accepted; a status that cannot be
// read counts as absent.
bool directory_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

std::string compact(const Json& document) {
  try {
    // dump() throws when a string in the document is not valid UTF-8; callers then see an
    // InstallerError like any other failure.
    return document.dump();
  } catch (const Json::exception& error) {
    throw InstallerError::from_json(error);
  }
}

}  // namespace

void install(const InstallSelection& selection, const fs::path& destination, bool update_profiles,
             const ui::ProgressSender& progress) {
  if (!directory_exists(destination)) {
    throw InstallerError(
        locales::translate("client.error.directory_does_not_exist", {{"dir", path_text(destination)}}));
  }
  prefetch_client(selection);

  progress.send(0.2F, locales::translate("client.info.installation_start",
                                         {{"version", selection.game_version.id},
                                          {"loader", std::string(net::display_name(selection.loader_type))},
                                          {"loader_version", selection.loader_version.version},
                                          {"destination", path_text(destination)}}));

  // Only the profile update uses this number, but it is resolved here so that a failed request
  // ends the installation before anything is removed.
  const std::uint32_t generation =
      selection.generation ? *selection.generation : net::meta::fetch_intermediary_generations().stable;

  progress.send(0.4F, locales::translate("client.info.fetching_launch_jsons"));
  const auto [vanilla_name, vanilla_json] =
      net::manifest::fetch_launch_json(selection.game_version, selection.generation);
  auto [profile_id, loader_json] =
      net::meta::fetch_launch_json(selection.intermediary_version.version, selection.loader_type,
                                   selection.loader_version.version, selection.generation, net::Side::Client);
  // Both names become path components that remove_entry deletes recursively, so they must be
  // checked before any path is built from them.
  require_plain_entry_name(vanilla_name, "game version name");
  require_plain_entry_name(profile_id, "loader profile id");
  // The loader entry must start the vanilla entry written below, also when the metadata service knows
  // the game version under another name (such as "1.2.5-client" for 1.2.5).
  loader_json["inheritsFrom"] = vanilla_name;

  progress.send(0.6F, locales::translate("client.info.setting_up_destination"));
  const fs::path versions = destination / "versions";
  const fs::path wendle_jar = versions / profile_id / "wendle.jar";
  // Held in memory until the old entries are gone; a failed download therefore cannot leave a
  // half-replaced installation.
  std::string wendle_bytes;
  if (selection.include_wendle)
    wendle_bytes = net::maven::get_latest_release_file(net::maven::wendle_artifact);

  remove_entry(versions / vanilla_name);
  remove_entry(versions / profile_id);
  DirectoryWriter writer(versions);

  progress.send(0.8F, locales::translate("client.info.creating_files"));
  writer.create_dir(vanilla_name);
  writer.create_dir(profile_id);
  // The argument is added to loader_json before that document is serialized below; a later edit
  // would not reach the file.
  if (selection.include_wendle) {
    writer.write_file(profile_id + "/wendle.jar", wendle_bytes);
    add_agent_argument(loader_json, "-javaagent:" + path_text(wendle_jar));
  }
  // Folder and file share the entry's name: "1.2.5" gives 1.2.5/1.2.5.json.
  writer.write_file(vanilla_name + "/" + vanilla_name + ".json", vanilla_json);
  writer.write_file(profile_id + "/" + profile_id + ".json", compact(loader_json));

  if (update_profiles) {
    client::update_profiles(destination, profile_id, selection.game_version, selection.loader_type,
                            generation);
  }
  progress.send(1.0F, locales::translate("client.info.done"));
}

}  // namespace veltane::actions::client
