// The argument pre-pass: hidden aliases and flag forms in subcommand position, hidden option aliases,
// and values that begin with a hyphen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/argument_rewrite.hpp"

namespace veltane::cli {
namespace {

using Words = std::vector<std::string>;

TEST(RewriteArguments, MapsSpellingsToCanonicalNames) {
  struct Case {
    Words in;
    Words out;
  };
  // Subcommand spellings change only in subcommand position, or after "help"; option aliases
  // change until "--" ends the options. An equals sign after a short option is removed, so
  // -m=1.8.9 becomes -m1.8.9. With nothing after the sign there is no value to attach, so -m=
  // becomes two words, the second one empty.
  const Case cases[] = {
      {{"--client", "-m", "1.8.9"}, {"client", "-m", "1.8.9"}},
      {{"--mmc", "-m", "1"}, {"mmc", "-m", "1"}},
      {{"--prism", "-m", "1"}, {"mmc", "-m", "1"}},
      {{"prism", "-m", "1"}, {"prism", "-m", "1"}},  // a visible alias the parser knows itself
      {{"--server", "-m", "1"}, {"server", "-m", "1"}},
      {{"minecraft-versions"}, {"game-versions"}},
      {{"--list-minecraft-versions"}, {"game-versions"}},
      {{"--list-game-versions", "-s"}, {"game-versions", "-s"}},
      {{"--list-loader-versions"}, {"loader-versions"}},
      {{"--intermediary-generations"}, {"intermediary-generations"}},
      {{"client", "--generation", "2", "-m", "1"}, {"client", "--gen", "2", "-m", "1"}},
      {{"client", "--generation=2"}, {"client", "--gen=2"}},
      {{"server", "--download"}, {"server", "--download-minecraft"}},
      {{"server", "--download-server"}, {"server", "--download-minecraft"}},
      {{"help", "--prism"}, {"help", "mmc"}},
      {{"help", "minecraft-versions"}, {"help", "game-versions"}},
      // Only the subcommand position is mapped: a value reading like a flag form stays a value.
      {{"client", "-m", "minecraft-versions"}, {"client", "-m", "minecraft-versions"}},
      {{"client", "--client"}, {"client", "--client"}},
      {{"client", "--", "--generation"}, {"client", "--", "--generation"}},
      {{"server", "-m", "1", "run", "--args=-Xmx2G -Xms1G"},
       {"server", "-m", "1", "run", "--args=-Xmx2G -Xms1G"}},
      {{"server", "-m", "1", "run", "--args", "-"}, {"server", "-m", "1", "run", "--args", "-"}},
      {{"server", "-m", "1", "run", "--args="}, {"server", "-m", "1", "run", "--args", ""}},
      {{"client", "--generation=", "-m="}, {"client", "--gen", "", "-m", ""}},
      {{"client", "-m=1.8.9", "-d=-x", "--dir=/a=b"}, {"client", "-m1.8.9", "-d-x", "--dir=/a=b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_arguments(c.in), c.out) << testing::PrintToString(c.in);
}

// A separate value starting with a hyphen is refused, since it may be an option whose predecessor
// lacks its value. The attached form --args=-Xmx2G and a lone "-" are both accepted in the table
// above.
TEST(RewriteArguments, RejectsAHyphenWordAsASeparateValue) {
  struct Case {
    Words in;
    Words command_path;
  };
  // A negative number gets no exception, and neither does "--" in value position. The path holds
  // canonical names, so --client is reported as client, and it includes the nested run.
  const Case cases[] = {
      {{"server", "-m", "1", "run", "--args", "-Xmx2G"}, {"server", "run"}},
      {{"client", "-m", "--exclude-wendle"}, {"client"}},
      {{"client", "--dir", "-x", "-m", "1"}, {"client"}},
      {{"loader-versions", "--gen", "-1"}, {"loader-versions"}},
      {{"--client", "-m", "--"}, {"client"}},
  };
  for (const auto& c : cases) {
    try {
      rewrite_arguments(c.in);
      // Marks the case as failed when nothing is thrown, and lets the loop go on to the remaining
      // cases.
      ADD_FAILURE() << "accepted " << testing::PrintToString(c.in);
    } catch (const ArgumentError& error) {
      EXPECT_EQ(error.command_path(), c.command_path) << testing::PrintToString(c.in);
    }
  }
}

TEST(HelpRequest, NamesTheSubcommandWrittenWhereverTheHelpFlagIs) {
  struct Case {
    Words in;
    // Three outcomes are kept apart: nullopt means no help was asked for, an empty path means help
    // for the whole program, and a filled path names the subcommand.
    std::optional<Words> path;
  };
  // A help flag before any subcommand asks for the general help, whatever follows. After one,
  // later words still count, so "server -h run" gives server run. The flag is recognised even
  // where a value was due, as in "-m -h", but not inside an attached value or after "--". A word
  // taken as an option's value, such as the "run" after -d, names no subcommand.
  const Case cases[] = {
      {{"client", "-m", "1.8.9"}, std::nullopt},
      {{"-h"}, Words{}},
      {{"--help", "client"}, Words{}},
      {{"client", "-m", "-h"}, Words{"client"}},
      {{"--prism", "--bogus", "--help"}, Words{"mmc"}},
      {{"minecraft-versions", "-s", "-h"}, Words{"game-versions"}},
      {{"server", "-m", "1.8.9", "run", "--args", "-h"}, Words{"server", "run"}},
      {{"server", "-h", "run"}, Words{"server", "run"}},
      {{"server", "-d", "run", "-h"}, Words{"server"}},  // "run" is the folder there
      {{"help", "server", "-h"}, Words{"server"}},
      {{"client", "--args=-h"}, std::nullopt},
      {{"client", "--", "-h"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(help_request(c.in), c.path) << testing::PrintToString(c.in);
}

}  // namespace
}  // namespace veltane::cli
