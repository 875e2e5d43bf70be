// The listings: fetched in full before they are returned, so a failed fetch leaves no partial list.
#include "install/listings.hpp"

#include <optional>
#include <utility>

#include "errors.hpp"
#include "install/version_selection.hpp"
#include "net/request_plan.hpp"
#include "services/meta.hpp"

namespace veltane::install {

namespace {

// A listing alone makes its own plan; within a ListingRun it uses the run's.
class PlanOfListing {
 public:
  PlanOfListing() {
    // Inside a ListingRun the thread already has a current plan, so own_ stays empty and the
    // listing's requests join the shared one.
    if (net::RequestPlan::current() == nullptr) own_.emplace();
  }

 private:
  std::optional<net::RequestPlan> own_;
};

}  // namespace

bool is_listed(const GameVersionEntry& version, GameVersionFilter filter) {
  // A version that is neither release, snapshot nor historical, such as a pending one, matches
  // none of the single conditions and shows only when both filters are set.
  return (filter.snapshots && filter.historical) || version.type == "release" ||
         (filter.snapshots && version.type == "snapshot") || (filter.historical && version.historical);
}

std::vector<GameVersionEntry> list_game_versions(services::Generation generation, GameVersionFilter filter) {
  const PlanOfListing plan;
  const auto information = get_minecraft_information(generation);
  std::vector<GameVersionEntry> listed;
  for (const auto& version : information.versions) {
    GameVersionEntry entry{version.id, version.type, version.type == "release", version.is_historical()};
    // The filter reads the entry before it is moved from; the manifest's order is kept because
    // entries are only skipped.
    if (is_listed(entry, filter)) listed.push_back(std::move(entry));
  }
  return listed;
}

LoaderVersions list_loader_versions(services::Generation generation, services::LoaderType type) {
  const PlanOfListing plan;
  std::vector<services::meta::LoaderVersion> fetched;
  try {
    fetched = services::meta::fetch_loader_versions_type(generation, type);
  } catch (const InstallerError& error) {
    explain_generation_failure(error, generation);
  }
  LoaderVersions listed;
  for (const auto& version : fetched) listed.versions.push_back({version.version, version.is_stable()});
  // The service's order is kept, so the front is the newest version. The check matters because
  // front() on an empty vector is undefined; latest then stays absent.
  if (!listed.versions.empty()) listed.latest = listed.versions.front().version;
  return listed;
}

IntermediaryGenerations list_intermediary_generations() {
  const PlanOfListing plan;
  const auto generations = services::meta::fetch_intermediary_generations();
  return {generations.latest, generations.stable};
}

ListingRun::ListingRun(services::Generation generation, bool generations)
    : plan_(std::make_unique<net::RequestPlan>()) {
  // Requested only when the caller says it will list the generations too. The plan already exists
  // here, since the member initialiser runs before this body.
  if (generations) net::prefetch(services::meta::intermediary_generations_url(), net::json_document_limit);
  // get_minecraft_information asks for the manifest and the intermediary table together itself.
  for (const services::LoaderType type : services::all_loader_types)
    services::meta::prefetch_loader_versions(generation, type);
}

// Defined here, where RequestPlan is a complete type: the header only declares it, and unique_ptr
// needs the full definition to delete it.
ListingRun::~ListingRun() = default;

}  // namespace veltane::install
