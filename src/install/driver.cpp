// Installation driver: the mode, the shared selection, each mode's options, one installer.
#include "install/driver.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "errors.hpp"
#include "install/client.hpp"
#include "install/install_selection.hpp"
#include "install/instance.hpp"
#include "install/java_arguments.hpp"
#include "install/prefetch.hpp"
#include "install/server.hpp"
#include "install/version_selection.hpp"
#include "locales/catalogue.hpp"
#include "net/request_plan.hpp"
#include "os/file.hpp"
#include "services/meta.hpp"

namespace veltane::install {

namespace {

// After a failure, a look at the user's own folder (-d, or the window's location field): when it explains the
// failure, the error says so after its text. Looked at only on failure, so nothing changes which error comes
// first. (A missing --java is named by the server run itself.)
InstallerError with_hint(const InstallerError& error, const std::filesystem::path& dir) {
  std::error_code ignored;
  std::string hint;
  const auto dir_status = std::filesystem::status(dir, ignored);
  if (std::filesystem::exists(dir_status) && !std::filesystem::is_directory(dir_status)) {
    hint = locales::translate("install.hint.dir_is_a_file");
  } else if (std::filesystem::is_directory(dir_status) && !os::is_writable(dir)) {
    hint = locales::translate("install.hint.dir_not_writable");
  }
  if (hint.empty()) return error;
  std::string with = locales::translate("install.error.with_hint", {{"error", error.what()}, {"hint", hint}});
  // An error raised inside another installer's step may carry the hint already.
  const std::string bare = locales::translate("install.error.with_hint", {{"error", ""}, {"hint", hint}});
  if (std::string_view(error.what()).ends_with(bare)) return error;
  return InstallerError(with);
}

// `installing`: false when the run may find everything in place and need no installer's documents.
InstallSelection resolve_selection(const InstallOptions& options, services::Side side,
                                   bool installing = true) {
  prefetch_selection(options, installing);
  ResolvedMinecraftVersion resolved = get_minecraft_version(options, side);
  const services::LoaderType loader_type = get_loader_type(options.loader_type);
  services::meta::LoaderVersion loader_version = get_loader_version(
      options.loader_version,
      services::meta::fetch_loader_versions_type(resolved.information.generation, loader_type));
  return InstallSelection{
      .game_version = std::move(resolved.game_version),
      .intermediary_version = std::move(resolved.intermediary_version),
      .loader_version = std::move(loader_version),
      .loader_type = loader_type,
      .generation = resolved.information.generation,
      .include_wendle = !options.exclude_wendle,
  };
}

// Runs one installer into `dir`; its failure gains the hint about `dir` when there is one.
template <class Install>
InstallationReport installing_into(const std::filesystem::path& dir, Install&& install) {
  try {
    return install();
  } catch (const InstallerError& error) {
    throw with_hint(error, dir);
  }
}

InstallationReport install_client(const ClientRequest& command, const runtime::Progress& progress) {
  const InstallSelection selection = resolve_selection(command.install, services::Side::Client);
  return installing_into(command.dir, [&] {
    return InstallationReport{InstallationResult::Installed,
                              client::install(selection, command.dir, command.generate_profile, progress)};
  });
}

InstallationReport install_server(const ServerRequest& command, const runtime::Progress& progress) {
  const InstallSelection selection =
      resolve_selection(command.install, services::Side::Server, /*installing=*/!command.run);
  return installing_into(command.dir, [&] {
    if (command.run) {
      std::optional<std::vector<std::string>> java_args;
      if (command.run->args) java_args = split_java_arguments(*command.run->args);
      return server::install_and_run(selection, command.dir, command.run->java, java_args, progress);
    }
    return InstallationReport{InstallationResult::Installed,
                              server::install(selection, command.dir, command.download_minecraft, progress)};
  });
}

InstallationReport install_mmc(const MmcRequest& command, const runtime::Progress& progress) {
  const InstallSelection selection = resolve_selection(command.install, services::Side::Client);
  return installing_into(command.dir, [&] {
    return InstallationReport{
        InstallationResult::Installed,
        instance::install(selection, command.dir, command.copy_profile_path, command.generate_zip, progress)};
  });
}

}  // namespace

InstallationReport do_install(InstallRequest request, const runtime::Progress& progress) {
  // Every request of the installation: asked once, started as early as the installers allow.
  net::RequestPlan plan;
  // The Wendle requests need no selection. (Not for "server run": it may find the server installed.)
  if (const auto* client = std::get_if<ClientRequest>(&request)) {
    if (!client->install.exclude_wendle) prefetch_client_wendle(client->dir);
    return install_client(*client, progress);
  }
  if (const auto* server = std::get_if<ServerRequest>(&request)) {
    if (!server->run && !server->install.exclude_wendle) prefetch_wendle(WendleNeeds::version_and_checksum);
    return install_server(*server, progress);
  }
  if (const auto* mmc = std::get_if<MmcRequest>(&request)) {
    prefetch_wendle(WendleNeeds::version);
    return install_mmc(*mmc, progress);
  }
  return {};
}

}  // namespace veltane::install
