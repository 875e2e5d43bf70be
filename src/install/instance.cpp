// Instance generation for MultiMC / PrismLauncher: every fetch first, then the files through a Writer.
#include "install/instance.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "files/atomic_file.hpp"
#include "files/file_descriptor.hpp"
#include "files/file_name.hpp"
#include "files/leftovers.hpp"
#include "files/temporary_file.hpp"
#include "install/prefetch.hpp"
#include "launcher_files/instance_templates.hpp"
#include "launcher_files/library_upgrade.hpp"
#include "launcher_files/lwjgl_component.hpp"
#include "launcher_files/mmc_launch_json.hpp"
#include "launcher_files/profile_name.hpp"
#include "locales/catalogue.hpp"
#include "os/clipboard.hpp"
#include "os/file.hpp"
#include "resources/resources.hpp"
#include "services/manifest.hpp"
#include "services/maven.hpp"
#include "services/meta.hpp"
#include "settings.hpp"
#include "text/path_text.hpp"

namespace veltane::install::instance {

namespace fs = std::filesystem;
using text::Json;

namespace {

constexpr std::string_view zip_suffix = ".zip";
constexpr std::string_view json_suffix = ".json";

std::string dump(const Json& document, int indent = -1) {
  try {
    return document.dump(indent);
  } catch (const std::exception& error) {
    throw InstallerError::from_json(error);
  }
}

bool exists_or_unknown_as_absent(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error) && !error;
}

// group:artifact from group:artifact:version, when the coordinate really ends with its version.
std::string intermediary_maven_prefix(const services::meta::IntermediaryVersion& intermediary) {
  const std::string suffix = ":" + intermediary.version;
  const std::string& maven = intermediary.maven;
  if (maven.size() < suffix.size() ||
      maven.compare(maven.size() - suffix.size(), suffix.size(), suffix) != 0) {
    throw InstallerError(locales::translate("mmc.error.failed_to_retrieve_intermediary_coordinates"));
  }
  return maven.substr(0, maven.size() - suffix.size());
}

struct LibraryUpgrade {
  services::meta::ProfileJsonLibrary library;
  launcher_files::LibraryComponent component;
};

std::string lwjgl_patch(const launcher_files::LwjglComponent& lwjgl) {
  Json patch = Json::object();
  patch["formatVersion"] = 1;
  patch["name"] = "LWJGL " + lwjgl.major;
  patch["type"] = "release";
  patch["uid"] = lwjgl.uid;
  patch["version"] = lwjgl.version;
  return dump(patch);
}

std::string wendle_patch(const std::string& wendle_version) {
  Json patch = Json::object();
  patch["formatVersion"] = 1;
  patch["name"] = "Wendle";
  patch["type"] = "release";
  patch["uid"] = "net.veltanemc.wendle";
  patch["version"] = wendle_version;
  patch["+agents"] = Json::array({Json::object(
      {{"name", "net.veltanemc:wendle:" + wendle_version}, {"url", settings::maven_release_library_url()}})});
  return dump(patch);
}

Json component_entry(const std::string& name, const std::string& version, const std::string& uid) {
  Json entry = Json::object();
  entry["cachedName"] = name;
  entry["cachedVersion"] = version;
  entry["uid"] = uid;
  return entry;
}

// The instance folder is written under a hidden name beside its place and renamed there only when
// complete: an interrupted or failed run leaves no half instance, which would make every later run fail
// with "already exists". Not renamed, it is removed.
class StagedFolder {
 public:
  explicit StagedFolder(const fs::path& target) : target_(target) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = target.parent_path() /
              os::path_from_utf8(fmt::format(".{}.{:016x}.tmp", os::utf8_of(target.filename()),
                                             static_cast<std::uint64_t>(entropy()) << 32 | entropy()));
      std::error_code error;
      if (fs::create_directory(path_, error)) {
        // Locked while it is written, so that the leftover clean-up of another run leaves it alone; a
        // killed run's lock goes with it, and the next run removes the folder.
        int fd = -1;
        const bool ours = files::lock_new_temporary_folder(path_, fd);
        lock_ = files::FileDescriptor(fd);
        if (ours) return;
        lock_ = files::FileDescriptor();
        continue;
      }
      // Named as the instance folder it stands for: the user knows that name, not the hidden one.
      if (error) throw InstallerError::from_os_about(error, target);
    }
    throw InstallerError::from_os_about(std::error_code(EEXIST, std::generic_category()),
                                        target.parent_path());
  }
  ~StagedFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  const fs::path& path() const { return path_; }

  // Renames the folder into its place, which must still be free.
  void publish() {
    if (os::rename_new(path_, target_) != 0) {
      if (errno == EEXIST || errno == ENOTEMPTY) {
        throw InstallerError(locales::translate("mmc.error.instance_already_exists"));
      }
      throw InstallerError::from_os_about(std::error_code(errno, std::generic_category()), target_);
    }
    path_.clear();
    lock_ = files::FileDescriptor();
  }

 private:
  fs::path target_;
  fs::path path_;
  files::FileDescriptor lock_;
};

}  // namespace

std::string get_mmc_launch_json(const services::manifest::MinecraftVersion& game_version,
                                services::Generation generation, std::string_view lwjgl_version,
                                const Json& loader_launch_json) {
  auto fetched = services::manifest::fetch_launch_json(game_version, generation);
  Json document;
  try {
    document = text::parse_json_strict(fetched.second);
  } catch (const std::exception& error) {
    throw InstallerError::from_json(error);
  }
  return dump(launcher_files::mmc_launch_json(document, game_version.id, lwjgl_version, loader_launch_json),
              2);
}

std::string install(const InstallSelection& selection, const fs::path& output_dir, bool copy_profile_path,
                    bool generate_zip, const runtime::Progress& progress) {
  const std::string& game_id = selection.game_version.id;
  const std::string loader_display(services::display_name(selection.loader_type));
  progress.report(0.1F, locales::translate("mmc.info.starting_installation",
                                           {{"version", game_id},
                                            {"loader", loader_display},
                                            {"loader_version", selection.loader_version.version},
                                            {"destination", text::path_text(output_dir)}}));

  // The game id is the only remote part of the instance name: check it before anything is written. The
  // whole name, with the generation's digits and ".zip", is checked again once the generation is known.
  files::require_plain_file_name(game_id, "files.subject.game_version_id",
                                 launcher_files::profile_name(0, selection.loader_type, "").size());

  if (!exists_or_unknown_as_absent(output_dir)) filesystem_call([&] { fs::create_directories(output_dir); });
  const fs::path canonical_dir = filesystem_call([&] { return fs::canonical(output_dir); });
  files::require_new_files_allowed(canonical_dir);
  prefetch_instance(selection);

  progress.report(0.2F, locales::translate("mmc.info.fetching_version_information"));
  const std::string maven_prefix = intermediary_maven_prefix(selection.intermediary_version);
  const auto lwjgl_library = services::manifest::find_lwjgl_url_version(selection.game_version);
  const auto lwjgl = launcher_files::LwjglComponent::from_version(lwjgl_library.version);
  const std::uint32_t generation =
      selection.generation ? *selection.generation : services::meta::fetch_intermediary_generations().stable;

  progress.report(0.4F, locales::translate("mmc.info.transforming_templates"));
  const bool fabric = selection.loader_type == services::LoaderType::Fabric;
  Json pack = launcher_files::component_list({
      .mc_version = game_id,
      .intermediary_ver = selection.intermediary_version.version,
      .loader_version = selection.loader_version.version,
      .loader_name = loader_display + " Loader",
      .loader_uid = fabric ? "net.fabricmc.fabric-loader" : "org.quiltmc.quilt-loader",
      .lwjgl_version = lwjgl.version,
      .lwjgl_major_ver = lwjgl.major,
      .lwjgl_uid = lwjgl.uid,
  });
  const std::string intermediary_text = launcher_files::intermediary_patch(
      game_id, selection.intermediary_version.version, maven_prefix, settings::maven_release_library_url());
  const auto loader_launch_json =
      services::meta::fetch_launch_json(selection.intermediary_version.version, selection.loader_type,
                                        selection.loader_version.version, selection.generation,
                                        services::Side::Client)
          .second;
  const std::string game_patch =
      get_mmc_launch_json(selection.game_version, selection.generation, lwjgl.version, loader_launch_json);

  const std::string instance_name = launcher_files::profile_name(generation, selection.loader_type, game_id);
  files::require_plain_file_name(instance_name, "files.subject.instance_name",
                                 generate_zip ? zip_suffix.size() : 0);
  const fs::path output_path =
      canonical_dir / (generate_zip ? instance_name + std::string(zip_suffix) : instance_name);
  if (!generate_zip && exists_or_unknown_as_absent(output_path)) {
    throw InstallerError(locales::translate("mmc.error.instance_already_exists"));
  }

  progress.report(0.5F, locales::translate("mmc.info.fetching_library_information"));
  // Asked even without Wendle: an unreachable repository ends the generation either way.
  const std::string wendle_version =
      services::maven::get_latest_version(services::maven::wendle_artifact).version;
  std::vector<LibraryUpgrade> upgrades;
  for (auto& library : services::meta::fetch_profile_libraries(game_id, selection.generation)) {
    auto component = launcher_files::LibraryComponent::from_name(library.name);
    files::require_plain_file_name(component.uid, "files.subject.library_patch_name", json_suffix.size());
    upgrades.push_back({std::move(library), std::move(component)});
  }
  progress.report(0.6F, locales::translate("mmc.info.found_library_upgrades",
                                           {{"num_libraries", std::to_string(upgrades.size())}}));

  // The folder is made only now, after every fetch and name check: a failed fetch leaves nothing that
  // would make the next run fail with "Instance already exists".
  std::optional<files::AtomicFile> archive_file;
  std::optional<StagedFolder> staged_folder;
  std::unique_ptr<archive::Writer> writer;
  archive::ZipWriter* zip = nullptr;
  if (generate_zip) {
    progress.report(0.65F, locales::translate("mmc.info.generating_instance_zip"));
    // Written beside the old archive and renamed over it only when complete.
    archive_file.emplace(output_path);
    auto zip_writer = std::make_unique<archive::ZipWriter>(archive_file->temp_path());
    zip = zip_writer.get();
    writer = std::move(zip_writer);
  } else {
    progress.report(0.65F, locales::translate("mmc.info.generating_output_files"));
    staged_folder.emplace(output_path);
    writer = std::make_unique<archive::DirectoryWriter>(staged_folder->path());
  }

  writer->write_file("instance.cfg", launcher_files::instance_cfg(instance_name));
  writer->write_file("veltane.png", resources::logo_png);
  writer->create_dir("patches");
  writer->write_file("patches/net.fabricmc.intermediary.json", intermediary_text);
  writer->write_file("patches/net.minecraft.json", game_patch);

  Json& components = pack.at("components");
  progress.report(0.75F, locales::translate("mmc.info.adding_library_components"));
  for (const auto& upgrade : upgrades) {
    writer->write_file("patches/" + upgrade.component.uid + std::string(json_suffix),
                       launcher_files::library_upgrade_patch(upgrade.library, upgrade.component));
    components.push_back(
        component_entry(upgrade.component.artifact, upgrade.component.version, upgrade.component.uid));
  }
  // The template's LWJGL component already names this uid; the patch only pins a build the
  // launcher cannot find in the libraries repository.
  if (!lwjgl_library.url.starts_with(settings::libraries_url())) {
    writer->write_file("patches/" + lwjgl.uid + ".json", lwjgl_patch(lwjgl));
  }
  if (selection.include_wendle) {
    writer->write_file("patches/net.veltanemc.wendle.json", wendle_patch(wendle_version));
    components.push_back(component_entry("Wendle", wendle_version, "net.veltanemc.wendle"));
  }
  writer->write_file("mmc-pack.json", dump(pack, 2));

  if (zip != nullptr) {
    zip->finish();
    writer.reset();
    archive_file->commit();
  } else {
    staged_folder->publish();
  }

  // A killed run may have left a temporary archive here, or a staged folder of this instance.
  files::remove_leftovers(canonical_dir, files::Depth::folder_only);
  files::remove_staged_folders_of(canonical_dir, os::utf8_of(output_path.filename()));

  if (copy_profile_path) {
    const os::ClipboardResult copied = os::copy_to_clipboard(output_path.string());
    if (copied != os::ClipboardResult::copied) {
      const char* why = copied == os::ClipboardResult::no_display ? "mmc.error.clipboard_no_display"
                        : copied == os::ClipboardResult::no_tool  ? "mmc.error.clipboard_no_tool"
                                                                  : "mmc.error.clipboard_tool_failed";
      throw InstallerError(fmt::format("{}: {}", locales::translate("mmc.error.failed_to_copy_path"),
                                       locales::translate(why)));
    }
  }
  progress.report(1.0F, locales::translate("mmc.info.done"));
  return locales::translate(generate_zip ? "mmc.info.next_step_zip" : "mmc.info.next_step_folder",
                            {{"path", text::path_text(output_path)}});
}

}  // namespace veltane::install::instance
