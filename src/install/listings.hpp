// What can be installed, as data for a front end to show or print: the supported game versions, the loader
// versions of each loader, the intermediary generations. Each call reads the services it needs (several at
// once where it can), prints nothing, and throws InstallerError when a service cannot be read; an
// interruption (runtime/interrupt.hpp) ends it with InterruptedError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/generation.hpp"
#include "services/loader_type.hpp"

// Declared only: curl's headers stay out of the front ends (on Windows they must not follow the toolkit's
// <windows.h>).
namespace veltane::net {
class RequestPlan;
}  // namespace veltane::net

namespace veltane::install {

struct GameVersionEntry {
  std::string id;           // as the manifest names it: "1.8.9", "25w14a"
  std::string type;         // "release", "snapshot", "old_beta", …
  bool stable = false;      // a release
  bool historical = false;  // neither release, snapshot nor pending
};

// Which game versions a listing shows besides the releases; both together show every supported version.
struct GameVersionFilter {
  bool snapshots = false;
  bool historical = false;
};

// Whether a listing with `filter` shows `version`. A front end that fetched every version (both filters
// set) filters again with this as its check boxes change.
bool is_listed(const GameVersionEntry& version, GameVersionFilter filter);

// The supported game versions of `generation` (absent: the stable one) that `filter` admits, in the
// manifest's order (newest first).
std::vector<GameVersionEntry> list_game_versions(services::Generation generation, GameVersionFilter filter);

struct LoaderVersionEntry {
  std::string version;
  bool stable = false;  // no "-" in the version text
};

struct LoaderVersions {
  std::optional<std::string> latest;         // the newest version, stable or not; absent when there is none
  std::vector<LoaderVersionEntry> versions;  // newest first, betas included
};

// The versions of the loader `type` for `generation` (absent: the stable one). Only that loader's list is
// read: the other loader's service trouble does not matter here. When the service does not know the
// generation, the error names the generations it has.
LoaderVersions list_loader_versions(services::Generation generation, services::LoaderType type);

struct IntermediaryGenerations {
  std::uint32_t latest = 0;
  std::uint32_t stable = 0;  // what an installation uses when no generation is chosen
};

IntermediaryGenerations list_intermediary_generations();

// Several listings asked together, as a window fills its lists: while one lives on a thread, the listings
// called there share its request plan, and everything that the listings of `generation` (and, with
// `generations`, list_intermediary_generations) read is asked for at once: one round trip, not three.
class ListingRun {
 public:
  ListingRun(services::Generation generation, bool generations);
  ~ListingRun();
  ListingRun(const ListingRun&) = delete;
  ListingRun& operator=(const ListingRun&) = delete;

 private:
  std::unique_ptr<net::RequestPlan> plan_;
};

}  // namespace veltane::install
