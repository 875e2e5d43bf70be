// What can be installed, as the window lists it. A thin view over the install layer's listings, called on a
// worker thread; each call throws InstallerError when a service cannot be read, and InterruptedError
// once an interruption was requested.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/generation.hpp"
#include "services/loader_type.hpp"

namespace veltane::gui {

struct GameVersionItem {
  std::string id;
  std::string type;  // "release", "snapshot", "pending", "old_beta", ...
};

// Whether the version list shows `version` with the two check boxes as they are: the command line's rule.
bool is_listed(const GameVersionItem& version, bool show_snapshots, bool show_historical);

struct LoaderVersionItem {
  std::string version;
  bool stable = false;
};

using LoaderVersionLists = std::map<services::LoaderType, std::vector<LoaderVersionItem>>;

struct GenerationRange {
  std::uint32_t latest = 0;
  std::uint32_t stable = 0;
};

// Everything for one generation (absent: the service's stable one), and the generations when `generations`
// is set, asked together on one request plan; each list is handed on as soon as it has come.
struct ListsReceiver {
  std::function<void(std::vector<GameVersionItem>)> game_versions;
  std::function<void(LoaderVersionLists)> loader_versions;
  std::function<void(GenerationRange)> generations;
};
void fetch_lists(services::Generation generation, const ListsReceiver& receiver);

// Where each mode installs when the user picks no other folder: the command line's defaults.
struct DefaultFolders {
  std::string client;
  std::string mmc;
  std::string server;
};
DefaultFolders default_folders();

}  // namespace veltane::gui
