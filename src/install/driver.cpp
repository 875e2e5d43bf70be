// Installation driver: the mode, the shared selection, each mode's options, one installer.
#include "install/driver.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "install/client.hpp"
#include "install/install_selection.hpp"
#include "install/instance.hpp"
#include "install/java_arguments.hpp"
#include "install/prefetch.hpp"
#include "install/server.hpp"
#include "install/version_selection.hpp"
#include "net/request_plan.hpp"
#include "os/file.hpp"
#include "services/meta.hpp"

namespace veltane::install {

namespace {

// After a failure, a look at the user's own -d: when it explains the failure, the error says so after its
// text. Looked at only on failure, so nothing changes which error comes first. (A missing --java is named
// by the server run itself.)
InstallerError with_hint(const InstallerError& error, const std::filesystem::path& dir) {
  std::error_code ignored;
  std::string hint;
  const auto dir_status = std::filesystem::status(dir, ignored);
  if (std::filesystem::exists(dir_status) && !std::filesystem::is_directory(dir_status)) {
    hint = " (-d names a file, not a folder: give it a folder)";
  } else if (std::filesystem::is_directory(dir_status) && !os::is_writable(dir)) {
    hint = " (the folder given with -d cannot be written to: choose another one)";
  }
  if (hint.empty() || std::string_view(error.what()).ends_with(hint)) return error;
  return InstallerError(error.what() + hint);
}

InstallSelection resolve_selection(const InstallOptions& options, services::Side side) {
  // Read only after the game version is resolved, but needed by every mode: on their way at once.
  services::meta::prefetch_loader_versions(options.gen);
  ResolvedMinecraftVersion resolved = get_minecraft_version(options, side);
  const services::LoaderType loader_type = get_loader_type(options.loader_type);
  const auto loader_versions = services::meta::fetch_loader_versions(resolved.information.generation);
  services::meta::LoaderVersion loader_version =
      get_loader_version(options.loader_version, loader_versions.at(loader_type));
  return InstallSelection{
      .game_version = std::move(resolved.game_version),
      .intermediary_version = std::move(resolved.intermediary_version),
      .loader_version = std::move(loader_version),
      .loader_type = loader_type,
      .generation = resolved.information.generation,
      .include_wendle = !options.exclude_wendle,
  };
}

InstallationReport install_client(const ClientCommand& command, const runtime::Progress& progress) {
  const InstallSelection selection = resolve_selection(command.install, services::Side::Client);
  try {
    return {InstallationResult::Installed, client::install(selection, command.dir, command.generate_profile, progress)};
  } catch (const InstallerError& error) {
    throw with_hint(error, command.dir);
  }
}

InstallationReport install_server(const ServerCommand& command, const runtime::Progress& progress) {
  const InstallSelection selection = resolve_selection(command.install, services::Side::Server);
  try {
    if (command.run) {
      std::optional<std::vector<std::string>> java_args;
      if (command.run->args) java_args = split_java_arguments(*command.run->args);
      // The server is running: what to do next is up to it.
      return {server::install_and_run(selection, command.dir, command.run->java, java_args, progress), {}};
    }
    return {InstallationResult::Installed,
            server::install(selection, command.dir, command.download_minecraft, progress)};
  } catch (const InstallerError& error) {
    throw with_hint(error, command.dir);
  }
}

InstallationReport install_mmc(const MmcCommand& command, const runtime::Progress& progress) {
  const InstallSelection selection = resolve_selection(command.install, services::Side::Client);
  try {
    return {InstallationResult::Installed,
            instance::install(selection, command.dir, command.copy_profile_path, command.generate_zip, progress)};
  } catch (const InstallerError& error) {
    throw with_hint(error, command.dir);
  }
}

}  // namespace

InstallationReport do_install(InstallRequest request, const runtime::Progress& progress) {
  // Every request of the installation: asked once, started as early as the installers allow.
  net::RequestPlan plan;
  // The Wendle requests need no selection. (Not for "server run": it may find the server installed.)
  if (request.client && !request.client->install.exclude_wendle)
    prefetch_wendle(WendleNeeds::version_checksum_and_file);
  if (request.server && !request.server->run && !request.server->install.exclude_wendle)
    prefetch_wendle(WendleNeeds::version_and_checksum);
  if (request.mmc) prefetch_wendle(WendleNeeds::version);
  if (request.client) return install_client(*request.client, progress);
  if (request.server) return install_server(*request.server, progress);
  if (request.mmc) return install_mmc(*request.mmc, progress);
  return {};
}

}  // namespace veltane::install
