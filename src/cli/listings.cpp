// The listing commands. Each prints only after all of its data has arrived, so a failed fetch leaves
// no partial listing behind the error line.
#include "cli/listings.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "install/listings.hpp"
#include "install/version_selection.hpp"
#include "text/printable.hpp"

namespace veltane::cli {

namespace {

// One document on standard output. JSON escapes control characters itself, so the services' texts go in
// as they are; replacing invalid UTF-8 keeps the document printable should a text ever hold any.
void print_json(const nlohmann::ordered_json& document) {
  fmt::print("{}\n", document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace

void print_game_versions(const GameVersionsCommand& command) {
  const auto versions = install::list_game_versions(
      command.gen, {.snapshots = command.show_snapshots, .historical = command.show_historical});
  std::string line;
  auto listed = nlohmann::ordered_json::array();
  for (const auto& version : versions) {
    line += text::printable(version.id) + " ";
    listed.push_back({{"id", version.id}, {"type", version.type}, {"stable", version.stable}});
  }
  if (command.json) {
    print_json({{"versions", std::move(listed)}});
  } else {
    fmt::print("Available Minecraft versions:\n\n{}\n", line);
  }
  std::fflush(stdout);
}

void print_loader_versions(const LoaderVersionsCommand& command) {
  auto all_versions = install::list_loader_versions(command.gen);
  const services::LoaderType type = install::get_loader_type(command.loader_type);
  const install::LoaderVersions& versions = all_versions.at(type);
  std::string line;
  auto listed = nlohmann::ordered_json::array();
  for (const auto& version : versions.versions) {
    if (!command.show_betas && !version.stable) continue;
    line += text::printable(version.version) + " ";
    listed.push_back({{"version", version.version}, {"stable", version.stable}});
  }
  if (command.json) {
    nlohmann::ordered_json latest = nullptr;
    if (versions.latest) latest = *versions.latest;
    print_json({{"loader", std::string(services::loader_id(type))},
                {"latest", std::move(latest)},
                {"versions", std::move(listed)}});
  } else {
    const std::string latest = versions.latest ? text::printable(*versions.latest) : "<not available>";
    const auto name = services::display_name(type);
    fmt::print("Latest {} Loader version: {}\nAvailable {} Loader versions:\n{}\n", name, latest, name, line);
  }
  std::fflush(stdout);
}

void print_intermediary_generations(const IntermediaryGenerationsCommand& command) {
  const auto generations = install::list_intermediary_generations();
  if (command.json) {
    print_json({{"latest", generations.latest}, {"stable", generations.stable}});
  } else {
    fmt::print("Latest Generation: {}\nStable Generation: {}\n", generations.latest, generations.stable);
  }
  std::fflush(stdout);
}

}  // namespace veltane::cli
