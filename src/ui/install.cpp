// Installation driver: the mode, the shared selection, each mode's options, one installer.
#include "ui/install.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/client.hpp"
#include "actions/install_selection.hpp"
#include "actions/prefetch.hpp"
#include "actions/prism_pack.hpp"
#include "actions/server.hpp"
#include "net/meta.hpp"
#include "net/request_plan.hpp"
#include "ui/java_arguments.hpp"
#include "ui/selection.hpp"

namespace veltane::ui {

namespace {

// Runs one installation from a parsed command line. do_install starts the Wendle requests that
// need no selection, then hands over to the first mode present: client, server or mmc. Each mode
// gets its game version, loader type and loader version from resolve_selection and passes them,
// with its own options, to one installer. Errors are not caught here, so a failed step ends the
// installation without a result.
actions::InstallSelection resolve_selection(const InstallOptions& options, net::Side side) {
  // Read only after the game version is resolved, but needed by every mode: on their way at once.
  net::meta::prefetch_loader_versions(options.gen);
  ResolvedMinecraftVersion resolved = get_minecraft_version(options, side);
  const net::LoaderType loader_type = get_loader_type(options.loader_type);
  // The generation comes from the resolved game version, not from options.gen, which served only
  // for the early request above. The loader versions thus belong to the game version that gets
  // installed.
  const auto loader_versions = net::meta::fetch_loader_versions(resolved.information.generation);
  net::meta::LoaderVersion loader_version =
      get_loader_version(options.loader_version, loader_versions.at(loader_type));
  return actions::InstallSelection{
      .game_version = std::move(resolved.game_version),
      .intermediary_version = std::move(resolved.intermediary_version),
      .loader_version = std::move(loader_version),
      .loader_type = loader_type,
      .generation = resolved.information.generation,
      .include_wendle = !options.exclude_wendle,
  };
}

InstallationResult install_client(const ClientCommand& command, const ProgressSender& progress) {
  const actions::InstallSelection selection = resolve_selection(command.install, net::Side::Client);
  actions::client::install(selection, command.dir, command.generate_profile, progress);
  return InstallationResult::Installed;
}

InstallationResult install_server(const ServerCommand& command, const ProgressSender& progress) {
  const actions::InstallSelection selection = resolve_selection(command.install, net::Side::Server);
  if (command.run) {
    // Stays without a value when no argument text was given, which keeps that case apart from a
    // given text that splits into an empty list.
    std::optional<std::vector<std::string>> java_args;
    if (command.run->args) java_args = split_java_arguments(*command.run->args);
    // Running passes on the installer's own result instead of a fixed Installed, and
    // download_minecraft plays no part here.
    return actions::server::install_and_run(selection, command.dir, command.run->java, java_args, progress);
  }
  actions::server::install(selection, command.dir, command.download_minecraft, progress);
  return InstallationResult::Installed;
}

InstallationResult install_mmc(const MmcCommand& command, const ProgressSender& progress) {
  const actions::InstallSelection selection = resolve_selection(command.install, net::Side::Client);
  actions::prism_pack::install(selection, command.dir, command.copy_profile_path, command.generate_zip,
                               progress);
  return InstallationResult::Installed;
}

}  // namespace

// The local plan lives until the chosen installer has returned or thrown, so it spans both the
// prefetches and the installer's own requests.
InstallationResult do_install(CommandLine command_line, ProgressSender progress) {
  // Every request of the installation: asked once, started as early as the installers allow.
  net::RequestPlan plan;
  // The Wendle requests need no selection. (Not for "server run": it may find the server installed.)
  if (command_line.client && !command_line.client->install.exclude_wendle)
    actions::prefetch_wendle(actions::WendleNeeds::version_checksum_and_file);
  if (command_line.server && !command_line.server->run && !command_line.server->install.exclude_wendle)
    actions::prefetch_wendle(actions::WendleNeeds::version_and_checksum);
  if (command_line.mmc) actions::prefetch_wendle(actions::WendleNeeds::version);
  // The first mode set wins and later ones are not installed; with none set, the result is
  // NothingInstalled.
  if (command_line.client) return install_client(*command_line.client, progress);
  if (command_line.server) return install_server(*command_line.server, progress);
  if (command_line.mmc) return install_mmc(*command_line.mmc, progress);
  return InstallationResult::NothingInstalled;
}

}  // namespace veltane::ui
