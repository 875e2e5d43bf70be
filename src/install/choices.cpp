// The lists a front end shows, cut from what the services list.
#include "install/choices.hpp"

#include <algorithm>

namespace veltane::install {

namespace {

// Cuts version lists down to the rows to show; the search folds only ASCII letters, so other bytes
// must match exactly.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
  // Searching for an empty part yields an empty range, which would read as no match.
  return part.empty() ||
         !std::ranges::search(text, part, [](char x, char y) { return lower(x) == lower(y); }).empty();
}

}  // namespace

ShownVersions shown_game_versions(const std::vector<GameVersionEntry>& versions, GameVersionFilter filter,
                                  std::string_view search, std::size_t limit) {
  ShownVersions shown;
  for (const auto& version : versions) {
    if (!is_listed(version, filter) || !contains_ignoring_case(version.id, search)) continue;
    // Counted before the limit applies, so it can exceed the number of items.
    ++shown.matching;
    if (!search.empty() && same_ignoring_case(version.id, search)) {
      shown.items.insert(shown.items.begin(), version.id);
      // An exact match found late still gets in: with limit 2, "1.21" turns {1.21.2, 1.21.1} into
      // {1.21, 1.21.2}.
      if (shown.items.size() > limit) shown.items.pop_back();
    } else if (shown.items.size() < limit) {
      shown.items.push_back(version.id);
    }
  }
  return shown;
}

ShownVersions shown_loader_versions(const LoaderVersions& versions, bool betas) {
  ShownVersions shown;
  bool stable_seen = false;
  for (const auto& version : versions.versions) {
    if (!version.stable && !betas) continue;
    if (version.stable && !stable_seen) {
      // The size before the push is this version's index: beta, stable gives 1 with betas, 0
      // without.
      shown.preselected = shown.items.size();
      stable_seen = true;
    }
    shown.items.push_back(version.version);
  }
  shown.matching = shown.items.size();
  return shown;
}

}  // namespace veltane::install
