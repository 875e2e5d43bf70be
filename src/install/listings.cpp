// The listings: fetched in full before they are returned, so a failed fetch leaves no partial list.
#include "install/listings.hpp"

#include "errors.hpp"
#include "install/version_selection.hpp"
#include "net/request_plan.hpp"
#include "services/meta.hpp"

namespace veltane::install {

namespace {

bool is_listed(const services::manifest::MinecraftVersion& version, GameVersionFilter filter) {
  return (filter.snapshots && filter.historical) || version.type == "release" ||
         (filter.snapshots && version.type == "snapshot") || (filter.historical && version.is_historical());
}

}  // namespace

std::vector<GameVersionEntry> list_game_versions(services::Generation generation, GameVersionFilter filter) {
  net::RequestPlan plan;
  const auto information = get_minecraft_information(generation);
  std::vector<GameVersionEntry> listed;
  for (const auto& version : information.versions) {
    if (!is_listed(version, filter)) continue;
    listed.push_back({version.id, version.type, version.type == "release", version.is_historical()});
  }
  return listed;
}

LoaderVersions list_loader_versions(services::Generation generation, services::LoaderType type) {
  net::RequestPlan plan;
  std::vector<services::meta::LoaderVersion> fetched;
  try {
    fetched = services::meta::fetch_loader_versions_type(generation, type);
  } catch (const InstallerError& error) {
    explain_generation_failure(error, generation);
  }
  LoaderVersions listed;
  for (const auto& version : fetched) listed.versions.push_back({version.version, version.is_stable()});
  if (!listed.versions.empty()) listed.latest = listed.versions.front().version;
  return listed;
}

IntermediaryGenerations list_intermediary_generations() {
  net::RequestPlan plan;
  const auto generations = services::meta::fetch_intermediary_generations();
  return {generations.latest, generations.stable};
}

}  // namespace veltane::install
