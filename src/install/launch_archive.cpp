// The server launch archive.
#include "install/launch_archive.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "archive/jar_manifest.hpp"
#include "archive/writer.hpp"
#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "files/atomic_file.hpp"
#include "files/relative_path.hpp"
#include "locales/catalogue.hpp"
#include "text/utf8.hpp"

namespace veltane::install {

namespace {

// Builds the server launch jar in a temporary file: the launcher's entries are copied first, then
// the arguments entry when Wendle is included, a newly written manifest, and for Fabric the
// properties entry. Only after the zip is finished does the commit put it in place, so an
// exception at an earlier step leaves the destination untouched. The launch class goes into both
// the manifest inputs and the arguments JSON, while the loader's own main class goes only into the
// properties entry.
constexpr std::string_view arguments_entry = "veltane-args.json";
constexpr std::string_view fabric_properties_entry = "fabric-server-launch.properties";

// Entry names compared by path components, so "META-INF//MANIFEST.MF" is the manifest too.
bool is_manifest(std::string_view name) {
  std::string normalised;
  while (!name.empty()) {
    const auto end = name.find('/');
    const auto part = name.substr(0, end);
    // Empty and "." components are skipped, so "./META-INF//MANIFEST.MF" becomes
    // "META-INF/MANIFEST.MF"; ".." is kept as it stands and letter case counts.
    if (!part.empty() && part != ".") {
      if (!normalised.empty()) normalised += '/';
      normalised.append(part);
    }
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  return normalised == archive::manifest_entry_name;
}

std::string launcher_manifest(std::string_view launcher_archive) {
  std::string manifest = archive::ZipReader(launcher_archive).read(archive::manifest_entry_name);
  if (!text::is_valid_utf8(manifest)) {
    throw InstallerError(locales::translate("server.error.launcher_manifest_not_utf8"));
  }
  return manifest;
}

}  // namespace

std::filesystem::path launch_archive_path(const std::filesystem::path& server_dir,
                                          services::LoaderType loader_type) {
  return server_dir / fmt::format("{}-server-launch.jar", services::loader_id(loader_type));
}

std::string launch_arguments_json(std::string_view wendle_jar, std::string_view main_class,
                                  const std::vector<std::string>& jvm_args) {
  try {
    // The ordered type keeps the keys in insertion order; a plain nlohmann::json would sort them
    // by name.
    nlohmann::ordered_json arguments;
    arguments["wendle_jar"] = wendle_jar;
    arguments["main_class"] = main_class;
    arguments["jvm_args"] = jvm_args;
    // Throws when a string is not valid UTF-8, which the handler below turns into an
    // InstallerError.
    return arguments.dump();
  } catch (const nlohmann::json::exception& error) {
    throw InstallerError::from_json(error);
  }
}

void write_launch_archive(const LaunchArchiveInputs& inputs) {
  // Declared before the writer, so that on an exception the writer is destroyed first, while the
  // temporary file's owner still exists.
  files::AtomicFile file(launch_archive_path(inputs.server_dir, inputs.loader_type));
  archive::ZipWriter writer(file.temp_path());
  // The predicate singles out the launcher's own manifest, because this function writes its own
  // entry under that name further down.
  writer.copy_entries_raw(inputs.launcher_archive, is_manifest);

  archive::LaunchManifestInputs manifest;
  manifest.main_class = inputs.launch_main_class;
  manifest.class_path = inputs.class_path;
  manifest.game_version = inputs.game_version;
  manifest.extra_attributes = inputs.extra_attributes;
  if (inputs.wendle_jar) {
    // The launcher's manifest is read, and its UTF-8 checked, only with Wendle; without it that
    // field keeps its default.
    manifest.launcher_manifest = launcher_manifest(inputs.launcher_archive);
    const auto wendle_jar = files::portable_relative_path(*inputs.wendle_jar, inputs.server_dir);
    // Without its arguments the launcher cannot start the game, so an archive without them is not written.
    if (!wendle_jar) {
      throw InstallerError(
          locales::translate("server.error.wendle_path_not_utf8", {{"path", inputs.wendle_jar->string()}}));
    }
    writer.write_file(arguments_entry,
                      launch_arguments_json(*wendle_jar, inputs.launch_main_class, inputs.jvm_args));
  }
  writer.write_file_in_pieces(archive::manifest_entry_name, [&manifest](const auto& write) {
    archive::write_launch_manifest(manifest, write);
  });
  if (inputs.loader_type == services::LoaderType::Fabric) {
    writer.write_file(fabric_properties_entry, "launch.mainClass=" + inputs.loader_main_class + "\n");
  }
  // The archive must be complete before the commit, which publishes whatever the temporary file
  // then holds.
  writer.finish();
  file.commit();
}

}  // namespace veltane::install
