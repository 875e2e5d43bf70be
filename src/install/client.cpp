// Client installation: fetch everything first, then replace the two version entries file by file and
// update the launcher profile.
#include "install/client.hpp"

#include <set>
#include <system_error>

#include "errors.hpp"
#include "files/atomic_file.hpp"
#include "files/file_name.hpp"
#include "files/folder_lock.hpp"
#include "files/leftovers.hpp"
#include "files/temporary_file.hpp"
#include "install/prefetch.hpp"
#include "launcher_files/agent_argument.hpp"
#include "launcher_files/launcher_profiles.hpp"
#include "launcher_files/profile_name.hpp"
#include "locales/catalogue.hpp"
#include "net/present_file.hpp"
#include "os/file.hpp"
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
  files::require_plain_file_name(vanilla_name, "files.subject.game_version_name", json_suffix.size());
  files::require_plain_file_name(profile_id, "files.subject.loader_profile_id", json_suffix.size());
  if (profile_id == vanilla_name) {
    throw InstallerError(
        locales::translate("client.error.profile_id_is_the_game_entry", {{"id", profile_id}}));
  }
}

// Removes what is at `path`, if anything; what cannot even be inspected counts as absent. A failed
// removal ends the installation.
void remove_path(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return;
  fs::remove_all(path, error);
  if (error) throw InstallerError::from_os_about(error, path);
}

bool is_real_directory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error)) && !error;
}

// One version entry, replaced so that an interruption at any moment leaves the old entry or the new one
// whole: each file is written beside its old version and renamed over it, and the files the new entry
// does not have are removed only once all of its own are in place. Anything but a folder in the entry's
// place (a file, a link) is no usable entry and goes first.
class EntryReplacement {
 public:
  explicit EntryReplacement(fs::path folder) : folder_(std::move(folder)) {
    if (!is_real_directory(folder_)) remove_path(folder_);
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) throw InstallerError::from_os_about(error, folder_);
  }

  // Keeps the file `name` the old entry already has as it is.
  void keep(const std::string& name) { written_.insert(name); }

  void write(const std::string& name, std::string_view content) {
    const fs::path target = folder_ / os::path_from_utf8(name);
    // A folder in the file's place leaves the entry unusable already.
    if (is_real_directory(target)) remove_path(target);
    files::AtomicFile file(target, files::AtomicFileMode::entry_file);
    file.write(content);
    file.commit();
    written_.insert(name);
  }

  // Removes what the old entry had beyond the files written.
  void remove_the_rest() {
    std::error_code error;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      if (!written_.contains(os::utf8_of(it->path().filename()))) stale.push_back(it->path());
    }
    if (error) throw InstallerError::from_os_about(error, folder_);
    for (const fs::path& path : stale) remove_path(path);
  }

 private:
  fs::path folder_;
  std::set<std::string> written_;
};

constexpr std::string_view wendle_jar_name = "wendle.jar";

// The Wendle jar of the loader entry: the latest release's bytes, or the jar the entry already has when
// the release's checksum proves it the same (an installation again, an update of the loader alone).
struct WendleJar {
  std::optional<services::maven::LatestRelease> release;
  std::optional<std::string> bytes;
  bool kept = false;

  // Before anything is written: the release, and its file unless the one in place matches.
  void fetch(const fs::path& jar) {
    release = services::maven::get_latest_release(services::maven::wendle_artifact);
    if (!in_place(jar)) bytes = services::maven::get_release_file(services::maven::wendle_artifact, *release);
  }
  // Under the folder lock: another installer may have replaced the jar since it was looked at, so a kept
  // one is looked at again, and fetched after all if it no longer matches.
  void settle(const fs::path& jar) {
    if (bytes) return;
    kept = in_place(jar);
    if (!kept) bytes = services::maven::get_release_file(services::maven::wendle_artifact, *release);
  }

 private:
  // The entry must be a real folder too: any other is replaced, with all it holds.
  bool in_place(const fs::path& jar) const {
    return release->checksum && is_real_directory(jar.parent_path()) &&
           net::present_file_matches(jar, *release->checksum);
  }
};

// Writes both entries: the vanilla one first, which the loader entry inherits from, and the loader's JSON
// last, after the Wendle jar its "-javaagent:" argument names.
void replace_entries(const fs::path& versions, const std::string& vanilla_name,
                     const std::string& vanilla_json, const std::string& profile_id,
                     const std::string& loader_json, const WendleJar& wendle) {
  EntryReplacement vanilla(versions / os::path_from_utf8(vanilla_name));
  EntryReplacement loader(versions / os::path_from_utf8(profile_id));
  vanilla.write(vanilla_name + std::string(json_suffix), vanilla_json);
  if (wendle.bytes) {
    loader.write(std::string(wendle_jar_name), *wendle.bytes);
  } else if (wendle.kept) {
    loader.keep(std::string(wendle_jar_name));
  }
  loader.write(profile_id + std::string(json_suffix), loader_json);
  vanilla.remove_the_rest();
  loader.remove_the_rest();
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

// A killed run may have left a temporary profiles file in the game folder, or, where a profiles file is a
// link, beside the file it points to (the replacement is written there).
void remove_profiles_leftovers(const fs::path& destination) {
  files::remove_leftovers(destination, files::Depth::folder_only);
  for (const char* name : {launcher_files::microsoft_store_profiles_file, launcher_files::profiles_file}) {
    std::error_code error;
    const fs::path linked = destination / name;
    if (!fs::is_symlink(fs::symlink_status(linked, error)) || error) continue;
    const fs::path target = fs::canonical(linked, error);
    if (!error) files::remove_leftovers_of(target.parent_path(), os::utf8_of(target.filename()));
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
  files::require_new_files_allowed(destination);
  if (update_profiles) launcher_files::require_profiles_file(destination);
  prefetch_client(selection, destination);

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
  const fs::path wendle_jar = versions / profile_id / wendle_jar_name;
  WendleJar wendle;
  std::string agent;
  if (selection.include_wendle) {
    wendle.fetch(wendle_jar);
    agent = launcher_files::agent_argument(wendle_jar, working_directory());
  }

  // Another installer into this folder finishes its deletes, writes and profile edit before ours start.
  const files::FolderLock lock(destination / lock_file_name, [&](bool first) {
    if (first) {
      progress.report(
          0.6F, locales::translate("client.info.waiting_for_lock", {{"dir", text::path_text(destination)}}));
    }
    runtime::interrupt::check();
  });
  progress.report(0.8F, locales::translate("client.info.creating_files"));
  if (selection.include_wendle) {
    wendle.settle(wendle_jar);
    launcher_files::add_agent_argument(loader_json, agent);
  }
  replace_entries(versions, vanilla_name, vanilla_json, profile_id, compact(loader_json), wendle);

  if (update_profiles) {
    launcher_files::update_profiles(destination, profile_id, selection.game_version, selection.loader_type,
                                    generation);
  }
  remove_profiles_leftovers(destination);
  progress.report(1.0F, locales::translate("client.info.done"));
  if (update_profiles) {
    return locales::translate("client.info.next_step",
                              {{"profile", launcher_files::profile_name(generation, selection.loader_type,
                                                                        selection.game_version.id)}});
  }
  return locales::translate("client.info.next_step_without_profile", {{"version", profile_id}});
}

}  // namespace veltane::install::client
