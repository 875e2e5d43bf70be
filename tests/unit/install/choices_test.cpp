// The lists a front end shows: which game versions a filter and a search show of a long list, and which
// loader version is preselected.
#include "install/choices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltane::install {
namespace {

// Feeds small hand-written lists to the two list builders and compares the items shown, their
// order and the preselected index; for game versions also the number of matches. This list is the
// shared input of the filter and search table: three releases, two snapshots and one old beta, so
// either filter flag has something to hide. Loader versions get a list of their own, because there
// the preselection depends on which entries are stable.
const std::vector<GameVersionEntry> game_versions = {
    {"1.14", "release", true, false},    {"19w14b", "snapshot", false, false},
    {"1.13.2", "release", true, false},  {"1.14-pre1", "snapshot", false, false},
    {"b1.7.3", "old_beta", false, true}, {"1.1", "release", true, false},
};

TEST(ShownGameVersions, FilterSearchAndLimit) {
  struct Case {
    const char* what;
    GameVersionFilter filter;
    const char* search;
    std::size_t limit;
    std::vector<std::string> items;
    std::size_t matching;
  };
  // A default filter leaves releases alone. An exact match moves to the front while the rest keep
  // list order: searching 1.1 finds 1.14, 1.13.2 and 1.1, and shows 1.1 first although it stands
  // last in the list.
  const Case cases[] = {
      {"releases", {}, "", 10, {"1.14", "1.13.2", "1.1"}, 3},
      {"everything", {true, true}, "", 10, {"1.14", "19w14b", "1.13.2", "1.14-pre1", "b1.7.3", "1.1"}, 6},
      {"limited, counted whole", {true, true}, "", 2, {"1.14", "19w14b"}, 6},
      {"a part of the id", {true, false}, "1.14", 10, {"1.14", "1.14-pre1"}, 2},
      {"case ignored", {true, true}, "B1.7", 10, {"b1.7.3"}, 1},
      {"the filter holds", {}, "w14", 10, {}, 0},
      {"exact name first", {}, "1.1", 10, {"1.1", "1.14", "1.13.2"}, 3},
      {"exact name first past the limit", {}, "1.1", 1, {"1.1"}, 3},
      {"nothing matches", {true, true}, "2.0", 10, {}, 0},
  };
  for (const auto& c : cases) {
    const auto shown = shown_game_versions(game_versions, c.filter, c.search, c.limit);
    EXPECT_EQ(shown.items, c.items) << c.what;
    // The count is taken before the cut: with limit 2 and both flags set, two items are shown but
    // six are counted.
    EXPECT_EQ(shown.matching, c.matching) << c.what;
    // The index stays 0 even when no item is shown, so it is valid only after checking that items
    // is not empty.
    EXPECT_EQ(shown.preselected, 0U) << c.what;
  }
}

TEST(ShownGameVersions, ALongListIsCutToTheLimit) {
  std::vector<GameVersionEntry> many;
  for (int i = 0; i < 20000; ++i) many.push_back({"0." + std::to_string(i), "release", true, false});
  const auto shown = shown_game_versions(many, {}, "", 250);
  EXPECT_EQ(shown.items.size(), 250U);
  EXPECT_EQ(shown.matching, 20000U);
  // This id is the last of the 20000, so the search has to run over the whole list before the
  // limit cuts it to 250.
  EXPECT_EQ(shown_game_versions(many, {}, "0.19999", 250).items, std::vector<std::string>{"0.19999"});
}

TEST(ShownLoaderVersions, NewestStablePreselected) {
  const LoaderVersions versions{
      "0.5.0-beta.2", {{"0.5.0-beta.2", false}, {"0.4.2", true}, {"0.4.1", true}, {"0.4.0-beta", false}}};
  const auto stable = shown_loader_versions(versions, false);
  EXPECT_EQ(stable.items, (std::vector<std::string>{"0.4.2", "0.4.1"}));
  EXPECT_EQ(stable.preselected, 0U);
  const auto all = shown_loader_versions(versions, true);
  EXPECT_EQ(all.items, (std::vector<std::string>{"0.5.0-beta.2", "0.4.2", "0.4.1", "0.4.0-beta"}));
  // The index counts within the shown items, not among the stable ones: 0.4.2 is at 0 while betas
  // are hidden and at 1 once 0.5.0-beta.2 stands before it.
  EXPECT_EQ(all.preselected, 1U);
  // Only betas: the newest.
  const auto betas =
      shown_loader_versions(LoaderVersions{"1.0-b", {{"1.0-b", false}, {"0.9-b", false}}}, true);
  EXPECT_EQ(betas.preselected, 0U);
  EXPECT_TRUE(shown_loader_versions(LoaderVersions{}, true).items.empty());
}

}  // namespace
}  // namespace veltane::install
