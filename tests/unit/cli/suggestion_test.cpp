// "Did you mean": which mistyped words get a suggestion, and which.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/suggestion.hpp"

namespace veltane::cli {
namespace {

// Runs mistyped words through closest_name against one of two candidate lists and compares the
// optional result, where nullopt stands for no suggestion. The list matters as much as the word: a
// name added here can turn a unique match into an ambiguous one and change an expected row. A
// second test pins edit_distance by itself on short pairs.
const std::vector<std::string> subcommands{
    "client", "mmc", "prism", "server", "game-versions", "loader-versions", "intermediary-generations",
    "help"};
const std::vector<std::string> client_options{"--dir",
                                              "-d",
                                              "--generate-profile",
                                              "-p",
                                              "--gen",
                                              "--minecraft-version",
                                              "-m",
                                              "--loader-type",
                                              "--loader-version",
                                              "--exclude-wendle",
                                              "--help",
                                              "-h"};

TEST(ClosestName, SuggestsOnlyWhatIsCloseAndUnambiguous) {
  struct Case {
    std::string word;
    // A pointer lets the rows share the two lists instead of copying them.
    const std::vector<std::string>* candidates;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"clinet", &subcommands, "client"},  // neighbours swapped
      {"sever", &subcommands, "server"},   // a letter left out
      {"servers", &subcommands, "server"},
      {"Client", &subcommands, "client"},
      {"inter", &subcommands, "intermediary-generations"},  // the beginning of one name only
      {"game-version", &subcommands, "game-versions"},
      {"versions", &subcommands, std::nullopt},  // the end of two names
      {"install", &subcommands, std::nullopt},
      {"xyz", &subcommands, std::nullopt},
      {"--dri", &client_options, "--dir"},
      {"--minecraft-versoin", &client_options, "--minecraft-version"},
      {"--exclude-wendel", &client_options, "--exclude-wendle"},
      {"--loader", &client_options, std::nullopt},  // --loader-type or --loader-version
      {"--show-betas", &client_options, std::nullopt},
      {"-x", &client_options, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(closest_name(c.word, *c.candidates), c.expected) << c.word;
}

TEST(EditDistance, CountsInsertionsDeletionsSubstitutionsAndSwaps) {
  EXPECT_EQ(edit_distance("", ""), 0U);
  EXPECT_EQ(edit_distance("abc", ""), 3U);
  EXPECT_EQ(edit_distance("abc", "abd"), 1U);
  // Swapping neighbours costs one edit, where two substitutions would cost two; by this count
  // "clinet" is one edit from "client".
  EXPECT_EQ(edit_distance("abc", "acb"), 1U);
  // Three edits: k becomes s, e becomes i, and g is appended.
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3U);
}

}  // namespace
}  // namespace veltane::cli
