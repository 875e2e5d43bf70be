// Installation driver: the mode, the shared selection, each mode's options, one installer.
#include "ui/install.hpp"

#include "actions/client.hpp"
#include "actions/install_selection.hpp"
#include "actions/prism_pack.hpp"
#include "errors.hpp"
#include "net/meta.hpp"
#include "ui/selection.hpp"

namespace veltane::ui {

namespace {

actions::InstallSelection resolve_selection(const InstallOptions& options, net::Side side) {
  ResolvedMinecraftVersion resolved = get_minecraft_version(options, side);
  const net::LoaderType loader_type = get_loader_type(options.loader_type);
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

// The server installer lands on its own branch; until then this mode resolves the
// selection (so its errors show) and stops with a plain message instead of a half-made installation.
InstallationResult install_server(const ServerCommand& command, const ProgressSender& /*progress*/) {
  resolve_selection(command.install, net::Side::Server);
  throw InstallerError(command.run
                           ? "Running a server is not available in this build of the installer yet."
                           : "Installing a server is not available in this build of the installer yet.");
}

InstallationResult install_mmc(const MmcCommand& command, const ProgressSender& progress) {
  const actions::InstallSelection selection = resolve_selection(command.install, net::Side::Client);
  actions::prism_pack::install(selection, command.dir, command.copy_profile_path, command.generate_zip,
                               progress);
  return InstallationResult::Installed;
}

}  // namespace

InstallationResult do_install(CommandLine command_line, ProgressSender progress) {
  if (command_line.client) return install_client(*command_line.client, progress);
  if (command_line.server) return install_server(*command_line.server, progress);
  if (command_line.mmc) return install_mmc(*command_line.mmc, progress);
  return InstallationResult::NothingInstalled;
}

}  // namespace veltane::ui
