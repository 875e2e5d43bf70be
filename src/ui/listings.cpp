// The listing commands. Each prints only after all of its data has arrived, so a failed fetch leaves
// no partial listing behind the error line. Versions from the services are printed through
// text::printable, so none can send control sequences to the terminal.
#include "ui/listings.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "net/meta.hpp"
#include "net/request_plan.hpp"
#include "text/printable.hpp"
#include "ui/selection.hpp"

namespace veltane::ui {

namespace {

bool is_listed(const net::manifest::MinecraftVersion& version, const GameVersionsCommand& command) {
  return (command.show_snapshots && command.show_historical) || version.type == "release" ||
         (command.show_snapshots && version.type == "snapshot") ||
         (command.show_historical && version.is_historical());
}

}  // namespace

InstallationResult list_game_versions(const GameVersionsCommand& command) {
  net::RequestPlan plan;
  auto information = get_minecraft_information(command.gen);
  std::string line;
  for (const auto& version : information.versions) {
    if (is_listed(version, command)) line += text::printable(version.id) + " ";
  }
  fmt::print("Available Minecraft versions:\n\n{}\n", line);
  std::fflush(stdout);
  return InstallationResult::NothingInstalled;
}

InstallationResult list_loader_versions(const LoaderVersionsCommand& command) {
  net::RequestPlan plan;
  auto all_versions = net::meta::fetch_loader_versions(command.gen);
  net::LoaderType type = get_loader_type(command.loader_type);
  const auto& versions = all_versions.at(type);
  std::string line;
  for (const auto& version : versions) {
    if (command.show_betas || version.is_stable()) line += text::printable(version.version) + " ";
  }
  std::string latest = versions.empty() ? "<not available>" : text::printable(versions.front().version);
  auto name = net::display_name(type);
  fmt::print("Latest {} Loader version: {}\nAvailable {} Loader versions:\n{}\n", name, latest, name, line);
  std::fflush(stdout);
  return InstallationResult::NothingInstalled;
}

InstallationResult list_intermediary_generations(const IntermediaryGenerationsCommand&) {
  net::RequestPlan plan;
  auto generations = net::meta::fetch_intermediary_generations();
  fmt::print("Latest Generation: {}\nStable Generation: {}\n", generations.latest, generations.stable);
  std::fflush(stdout);
  return InstallationResult::NothingInstalled;
}

}  // namespace veltane::ui
