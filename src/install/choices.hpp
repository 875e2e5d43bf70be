// What a front end's lists show of what can be installed: the game versions that the check boxes admit and
// a search matches (a list of any length shows a bounded part, the rest found by searching), and the loader
// versions with the one preselected. Pure: the lists come from listings.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "install/listings.hpp"

namespace veltane::install {

struct ShownVersions {
  std::vector<std::string> items;  // what the list shows, in order
  std::size_t matching = 0;        // how many versions match, shown or not
  std::size_t preselected = 0;     // the item chosen when none is (an index into items; 0 when empty)
};

// The game versions that `filter` admits and whose id contains `search` (ignoring ASCII case; empty: all),
// in the manifest's order with a version named exactly `search` first, at most `limit` of them.
ShownVersions shown_game_versions(const std::vector<GameVersionEntry>& versions, GameVersionFilter filter,
                                  std::string_view search, std::size_t limit);

// The versions of one loader, betas only when `betas`; the newest stable one preselected (the newest one
// when there is no stable one).
ShownVersions shown_loader_versions(const LoaderVersions& versions, bool betas);

}  // namespace veltane::install
