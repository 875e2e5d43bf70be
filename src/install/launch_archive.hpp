// The server launch archive ("fabric-server-launch.jar" / "quilt-server-launch.jar"): the server launcher's
// classes, its arguments file (with Wendle), a manifest putting every library on the class path and, for
// Fabric, the properties file that names the loader's main class.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/loader_type.hpp"

namespace veltane::install {

struct LaunchArchiveInputs {
  services::LoaderType loader_type = services::LoaderType::Fabric;
  // The game version id, recorded as "Minecraft-Version".
  std::string game_version;
  // The canonical server directory; the archive is written there and every path is listed relative to it.
  std::filesystem::path server_dir;
  // The downloaded libraries (the Wendle jar included), in class-path order: relative to `server_dir`,
  // "/"-separated (archive::LaunchManifestInputs).
  std::vector<std::string> class_path;
  // Set when Wendle is included: the launcher then starts the game through the agent.
  std::optional<std::filesystem::path> wendle_jar;
  // The class the game is started with: "Main-Class" without Wendle, "main_class" of the arguments with it.
  std::string launch_main_class;
  // The loader's own main class, named in the Fabric properties file.
  std::string loader_main_class;
  // The loader's JVM arguments, passed on by the launcher (with Wendle).
  std::vector<std::string> jvm_args;
  // The server launcher jar (resources::server_launcher_jar in the program).
  std::string_view launcher_archive;
  // What the installation is (install/installation_record.hpp), as manifest attributes after the class path.
  std::vector<std::pair<std::string, std::string>> extra_attributes;
};

// <server_dir>/<loader id>-server-launch.jar
std::filesystem::path launch_archive_path(const std::filesystem::path& server_dir,
                                          services::LoaderType loader_type);

// "veltane-args.json": one compact JSON object {"wendle_jar", "main_class", "jvm_args"} in that order.
std::string launch_arguments_json(std::string_view wendle_jar, std::string_view main_class,
                                  const std::vector<std::string>& jvm_args);

// Writes the launch archive beside its final place and renames it over any previous one, so a failure
// leaves the previous archive as it was. InstallerError on any failure.
void write_launch_archive(const LaunchArchiveInputs& inputs);

}  // namespace veltane::install
