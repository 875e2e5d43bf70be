// The listing commands. Each prints only after all of its data has arrived, so a failed fetch leaves
// no partial listing behind the error line.
#include "ui/listings.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "errors.hpp"
#include "install/version_selection.hpp"
#include "net/request_plan.hpp"
#include "services/meta.hpp"
#include "text/printable.hpp"

namespace veltane::ui {

namespace {

bool is_listed(const services::manifest::MinecraftVersion& version, const GameVersionsCommand& command) {
  return (command.show_snapshots && command.show_historical) || version.type == "release" ||
         (command.show_snapshots && version.type == "snapshot") ||
         (command.show_historical && version.is_historical());
}

// One document on standard output. JSON escapes control characters itself, so the services' texts go in
// as they are; replacing invalid UTF-8 keeps the document printable should a text ever hold any.
void print_json(const nlohmann::ordered_json& document) {
  fmt::print("{}\n", document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace

install::InstallationResult list_game_versions(const GameVersionsCommand& command) {
  net::RequestPlan plan;
  auto information = install::get_minecraft_information(command.gen);
  std::string line;
  auto listed = nlohmann::ordered_json::array();
  for (const auto& version : information.versions) {
    if (!is_listed(version, command)) continue;
    line += text::printable(version.id) + " ";
    listed.push_back({{"id", version.id}, {"type", version.type}, {"stable", version.type == "release"}});
  }
  if (command.json) {
    print_json({{"versions", std::move(listed)}});
  } else {
    fmt::print("Available Minecraft versions:\n\n{}\n", line);
  }
  std::fflush(stdout);
  return install::InstallationResult::NothingInstalled;
}

install::InstallationResult list_loader_versions(const LoaderVersionsCommand& command) {
  net::RequestPlan plan;
  // Only the list asked for: the other loader's service trouble does not matter here.
  const services::LoaderType type = install::get_loader_type(command.loader_type);
  std::vector<services::meta::LoaderVersion> versions;
  try {
    versions = services::meta::fetch_loader_versions_type(command.gen, type);
  } catch (const InstallerError& error) {
    install::explain_generation_failure(error, command.gen);
  }
  std::string line;
  auto listed = nlohmann::ordered_json::array();
  for (const auto& version : versions) {
    if (!command.show_betas && !version.is_stable()) continue;
    line += text::printable(version.version) + " ";
    listed.push_back({{"version", version.version}, {"stable", version.is_stable()}});
  }
  if (command.json) {
    nlohmann::ordered_json latest = nullptr;
    if (!versions.empty()) latest = versions.front().version;
    print_json({{"loader", std::string(services::loader_id(type))},
                {"latest", std::move(latest)},
                {"versions", std::move(listed)}});
  } else {
    std::string latest = versions.empty() ? "<not available>" : text::printable(versions.front().version);
    auto name = services::display_name(type);
    fmt::print("Latest {} Loader version: {}\nAvailable {} Loader versions:\n{}\n", name, latest, name, line);
  }
  std::fflush(stdout);
  return install::InstallationResult::NothingInstalled;
}

install::InstallationResult list_intermediary_generations(const IntermediaryGenerationsCommand& command) {
  net::RequestPlan plan;
  auto generations = services::meta::fetch_intermediary_generations();
  if (command.json) {
    print_json({{"latest", generations.latest}, {"stable", generations.stable}});
  } else {
    fmt::print("Latest Generation: {}\nStable Generation: {}\n", generations.latest, generations.stable);
  }
  std::fflush(stdout);
  return install::InstallationResult::NothingInstalled;
}

}  // namespace veltane::ui
