// The window's listings on the install layer's selection code.
#include "gui/available.hpp"

#include "errors.hpp"
#include "install/version_selection.hpp"
#include "net/request_plan.hpp"
#include "services/meta.hpp"
#include "ui/locations.hpp"

namespace veltane::gui {

// Decides which game versions a list shows and fetches the version lists, handing each to the
// receiver as soon as it is ready. Prefetches start before the first blocking fetch, and game
// versions are delivered before the loader lists are collected. An exception from a fetch ends the
// sequence, but lists already delivered stay delivered.
bool is_listed(const GameVersionItem& version, bool show_snapshots, bool show_historical) {
  // Historical means whatever is not one of the three named types, so an unfamiliar type counts
  // too.
  const bool historical = version.type != "release" && version.type != "snapshot" && version.type != "pending";
  // A "pending" version passes only with both flags set; neither flag alone admits it.
  return (show_snapshots && show_historical) || version.type == "release" ||
         (show_snapshots && version.type == "snapshot") || (show_historical && historical);
}

void fetch_lists(services::Generation generation, const ListsReceiver& receiver) {
  net::RequestPlan plan;
  // The loader lists and the generations travel with the game version documents rather than after them.
  if (receiver.generations) {
    net::prefetch(services::meta::intermediary_generations_url(), net::json_document_limit);
  }
  services::meta::prefetch_loader_versions(generation);
  auto information = install::get_minecraft_information(generation);
  std::vector<GameVersionItem> versions;
  versions.reserve(information.versions.size());
  // The strings are moved out, so information.versions must not be read after this loop.
  for (auto& version : information.versions) versions.push_back({std::move(version.id), std::move(version.type)});
  receiver.game_versions(std::move(versions));
  if (receiver.generations) {
    const auto generations = services::meta::fetch_intermediary_generations();
    receiver.generations({generations.latest, generations.stable});
  }

  std::map<services::LoaderType, std::vector<services::meta::LoaderVersion>> fetched;
  try {
    fetched = services::meta::fetch_loader_versions(generation);
  } catch (const InstallerError& error) {
    install::explain_generation_failure(error, generation);
  }
  LoaderVersionLists lists;
  for (const auto& [type, loader_versions] : fetched) {
    // Creates the entry even for a loader without versions, so its key arrives with an empty list.
    auto& list = lists[type];
    for (const auto& version : loader_versions) list.push_back({version.version, version.is_stable()});
  }
  receiver.loader_versions(std::move(lists));
}

DefaultFolders default_folders() {
  auto folders = ui::default_directories();
  return {std::move(folders.client), std::move(folders.mmc), std::move(folders.server)};
}

}  // namespace veltane::gui
