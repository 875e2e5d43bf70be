// Client installation: fetch everything first, then replace the two version entries and update the
// launcher profile.
#include "install/client.hpp"

#include <fmt/format.h>

#include <system_error>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "fs/file_name.hpp"
#include "fs/folder_lock.hpp"
#include "fs/leftovers.hpp"
#include "fs/temporary_file.hpp"
#include "install/prefetch.hpp"
#include "launcher_files/agent_argument.hpp"
#include "launcher_files/launcher_profiles.hpp"
#include "launcher_files/profile_name.hpp"
#include "locales/catalogue.hpp"
#include "runtime/interrupt.hpp"
#include "services/manifest.hpp"
#include "services/maven.hpp"
#include "services/meta.hpp"
#include "text/path_text.hpp"

namespace veltane::install::client {

namespace fs = std::filesystem;
using text::Json;

namespace {

constexpr std::string_view json_suffix = ".json";

// Both names become a folder below "versions" and, with ".json", the file in it; the loader entry is
// deleted recursively first. So each must be one plain name, and they must differ: a loader entry named
// like the vanilla one would replace it with a document that inherits from itself.
void check_entry_names(const std::string& vanilla_name, const std::string& profile_id) {
  veltane::fs::require_plain_file_name(vanilla_name, "game version name", json_suffix.size());
  veltane::fs::require_plain_file_name(profile_id, "loader profile id", json_suffix.size());
  if (profile_id == vanilla_name) {
    throw InstallerError(fmt::format(
        "The loader profile id \"{}\" from the service is the name of the game's own version entry.",
        profile_id));
  }
}

// An entry that cannot even be inspected counts as absent; a failed removal ends the installation.
void remove_entry(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return;
  fs::remove_all(path, error);
  if (error) throw InstallerError::from_os_about(error, path);
}

bool directory_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

// The process never changes its working directory, so this is the one it started in.
fs::path working_directory() {
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error) throw InstallerError::from_os(error);
  return current;
}

std::string compact(const Json& document) {
  try {
    return document.dump();
  } catch (const Json::exception& error) {
    throw InstallerError::from_json(error);
  }
}

}  // namespace

std::string install(const InstallSelection& selection, const fs::path& destination, bool update_profiles,
                    const runtime::Progress& progress) {
  if (!directory_exists(destination)) {
    throw InstallerError(
        locales::translate("client.error.directory_does_not_exist", {{"dir", text::path_text(destination)}}));
  }
  // Before anything is written: a run that cannot finish must not leave version entries behind.
  veltane::fs::require_new_files_allowed(destination);
  if (update_profiles) launcher_files::require_profiles_file(destination);
  prefetch_client(selection);

  progress.report(0.2F,
                  locales::translate("client.info.installation_start",
                                     {{"version", selection.game_version.id},
                                      {"loader", std::string(services::display_name(selection.loader_type))},
                                      {"loader_version", selection.loader_version.version},
                                      {"destination", text::path_text(destination)}}));

  const std::uint32_t generation =
      selection.generation ? *selection.generation : services::meta::fetch_intermediary_generations().stable;

  progress.report(0.4F, locales::translate("client.info.fetching_launch_jsons"));
  const auto [vanilla_name, vanilla_json] =
      services::manifest::fetch_launch_json(selection.game_version, selection.generation);
  auto [profile_id, loader_json] = services::meta::fetch_launch_json(
      selection.intermediary_version.version, selection.loader_type, selection.loader_version.version,
      selection.generation, services::Side::Client);
  check_entry_names(vanilla_name, profile_id);
  // The loader entry must start the vanilla entry written below, also when the metadata service knows
  // the game version under another name (such as "1.2.5-client" for 1.2.5).
  loader_json["inheritsFrom"] = vanilla_name;

  progress.report(0.6F, locales::translate("client.info.setting_up_destination"));
  const fs::path versions = destination / "versions";
  const fs::path wendle_jar = versions / profile_id / "wendle.jar";
  std::string wendle_bytes;
  std::string agent;
  if (selection.include_wendle) {
    wendle_bytes = services::maven::get_latest_release_file(services::maven::wendle_artifact);
    agent = launcher_files::agent_argument(wendle_jar, working_directory());
  }

  // Another installer into this folder finishes its deletes, writes and profile edit before ours start.
  const veltane::fs::FolderLock lock(destination / lock_file_name, [&](bool first) {
    if (first) {
      progress.report(
          0.6F, locales::translate("client.info.waiting_for_lock", {{"dir", text::path_text(destination)}}));
    }
    runtime::interrupt::check();
  });
  remove_entry(versions / vanilla_name);
  remove_entry(versions / profile_id);
  archive::DirectoryWriter writer(versions);

  progress.report(0.8F, locales::translate("client.info.creating_files"));
  writer.create_dir(vanilla_name);
  writer.create_dir(profile_id);
  if (selection.include_wendle) {
    writer.write_file(profile_id + "/wendle.jar", wendle_bytes);
    launcher_files::add_agent_argument(loader_json, agent);
  }
  writer.write_file(vanilla_name + "/" + vanilla_name + std::string(json_suffix), vanilla_json);
  writer.write_file(profile_id + "/" + profile_id + std::string(json_suffix), compact(loader_json));

  if (update_profiles) {
    launcher_files::update_profiles(destination, profile_id, selection.game_version, selection.loader_type,
                                    generation);
  }
  // A killed run may have left a temporary profiles file here.
  veltane::fs::remove_leftovers(destination, veltane::fs::Depth::folder_only);
  progress.report(1.0F, locales::translate("client.info.done"));
  if (update_profiles) {
    return locales::translate(
        "client.info.next_step",
        {{"profile", launcher_files::profile_name(generation, selection.loader_type, selection.game_version.id)}});
  }
  return locales::translate("client.info.next_step_without_profile", {{"version", profile_id}});
}

}  // namespace veltane::install::client
