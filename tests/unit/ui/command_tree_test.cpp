// What a successful parse hands on: the values reach the CommandLine as the user wrote them, with the
// documented defaults otherwise.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/command_tree.hpp"

namespace veltane::ui {
namespace {

// Feeds argument lists, without a program name, to parse_command_line and compares the resulting
// CommandLine field by field. Tests of successful parses go through parse_ok, while the help and
// version test calls the parser itself because no command line comes back there. The three default
// directories differ, so a wrong one shows up in the client, mmc or server checks.
const DefaultDirectories defaults{"/home/u/.minecraft", "/srv/x", "/srv/x/server"};

// A failed parse is recorded with the arguments and the parser's error text, but the test goes on
// with a default CommandLine. EXPECT is needed here because gtest's ASSERT macros work only in
// functions returning void.
CommandLine parse_ok(std::vector<std::string> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  auto result = parse_command_line(arguments, defaults, out, err);
  EXPECT_TRUE(result.command_line.has_value()) << testing::PrintToString(arguments) << "\n" << err.str();
  return result.command_line.value_or(CommandLine{});
}

TEST(ParseCommandLine, ClientDefaults) {
  const auto command_line = parse_ok({"client", "-m", "1.8.9"});
  ASSERT_TRUE(command_line.client);
  // Choosing one command must leave the others unset.
  EXPECT_FALSE(command_line.mmc || command_line.server || command_line.game_versions);
  const auto& client = *command_line.client;
  EXPECT_EQ(client.dir, "/home/u/.minecraft");
  EXPECT_TRUE(client.generate_profile);
  EXPECT_EQ(client.install.minecraft_version, "1.8.9");
  EXPECT_EQ(client.install.loader_type, "fabric");
  EXPECT_EQ(client.install.loader_version, "latest");
  EXPECT_FALSE(client.install.gen);
  EXPECT_FALSE(client.install.exclude_wendle);
}

TEST(ParseCommandLine, ClientValues) {
  // Mixes the accepted spellings: the command as a flag, a value glued to its short option, and
  // values after a space or an equals sign.
  const auto command_line =
      parse_ok({"--client", "-m1.8.9", "--loader-type", "Quilt", "--loader-version=0.1", "-p", "false",
                "--generation", "4294967295", "-d", "/x", "--exclude-wendle"});
  ASSERT_TRUE(command_line.client);
  const auto& client = *command_line.client;
  EXPECT_EQ(client.dir, "/x");
  EXPECT_FALSE(client.generate_profile);
  EXPECT_EQ(client.install.minecraft_version, "1.8.9");
  EXPECT_EQ(client.install.loader_type, "Quilt");  // the user's spelling is kept
  EXPECT_EQ(client.install.loader_version, "0.1");
  // The largest 32-bit unsigned value must come through without wrapping or being cut.
  EXPECT_EQ(client.install.gen, 4294967295U);
  EXPECT_TRUE(client.install.exclude_wendle);
}

TEST(ParseCommandLine, ShortOptionWithEqualsSign) {
  // The equals sign is a separator here, not the first character of the value.
  EXPECT_EQ(parse_ok({"client", "-m=1.8.9"}).client->install.minecraft_version, "1.8.9");
  // Nothing after the equals sign is an empty value, not a missing one.
  EXPECT_EQ(parse_ok({"client", "-m=", "-d="}).client->install.minecraft_version, "");
  // Attached with an equals sign, a value may start with a dash without being taken for an option.
  EXPECT_EQ(parse_ok({"client", "-m", "1", "-d=-x"}).client->dir, "-x");
  // Only the first equals sign splits, so the second stays in the path.
  EXPECT_EQ(parse_ok({"client", "-m", "1", "--dir=/a=b"}).client->dir, "/a=b");
}

TEST(ParseCommandLine, MmcAndItsAliases) {
  // All four spellings must fill the same mmc member.
  for (const char* name : {"mmc", "prism", "--mmc", "--prism"}) {
    const auto command_line = parse_ok({name, "-m", "1.8.9", "-z", "false", "--copy-profile-path", "true"});
    ASSERT_TRUE(command_line.mmc) << name;
    EXPECT_EQ(command_line.mmc->dir, "/srv/x");
    EXPECT_FALSE(command_line.mmc->generate_zip);
    EXPECT_TRUE(command_line.mmc->copy_profile_path);
    EXPECT_EQ(command_line.mmc->install.minecraft_version, "1.8.9");
  }
  const auto defaults_only = parse_ok({"mmc", "-m", "1"});
  EXPECT_TRUE(defaults_only.mmc->generate_zip);
  EXPECT_FALSE(defaults_only.mmc->copy_profile_path);
}

TEST(ParseCommandLine, ServerWithAndWithoutRun) {
  for (const char* download : {"--download-minecraft", "--download-server", "--download"}) {
    const auto command_line = parse_ok({"server", "-m", "1.8.9", download});
    ASSERT_TRUE(command_line.server) << download;
    EXPECT_TRUE(command_line.server->download_minecraft) << download;
    // Without the word run the nested member stays unset, even when a download is requested.
    EXPECT_FALSE(command_line.server->run);
    EXPECT_EQ(command_line.server->dir, "/srv/x/server");
  }

  // The install options stand before run and still land in the server's install settings.
  const auto plain_run = parse_ok({"server", "-m", "1.8.9", "--gen", "2", "run"});
  ASSERT_TRUE(plain_run.server && plain_run.server->run);
  EXPECT_FALSE(plain_run.server->run->args);
  EXPECT_FALSE(plain_run.server->run->java);
  EXPECT_EQ(plain_run.server->install.gen, 2U);

  const auto full_run =
      parse_ok({"server", "-m", "1.8.9", "run", "--java", "/usr/bin/java", "--args=-Xmx2G  -X"});
  ASSERT_TRUE(full_run.server && full_run.server->run);
  EXPECT_EQ(full_run.server->run->args, "-Xmx2G  -X");  // split later, by the installation
  EXPECT_EQ(full_run.server->run->java, "/usr/bin/java");

  // An empty --args= is kept as a present, empty string, unlike the plain run above, where args is
  // unset.
  const auto empty_args = parse_ok({"server", "-m", "1", "run", "--args="});
  EXPECT_EQ(empty_args.server->run->args, "");
}

TEST(ParseCommandLine, Listings) {
  const auto game = parse_ok({"minecraft-versions", "-s", "--show-historical", "--gen", "0"});
  ASSERT_TRUE(game.game_versions);
  EXPECT_TRUE(game.game_versions->show_snapshots);
  EXPECT_TRUE(game.game_versions->show_historical);
  // Zero is accepted as an explicit generation.
  EXPECT_EQ(game.game_versions->gen, 0U);

  const auto loader = parse_ok({"--list-loader-versions", "-b", "--loader-type", "QUILT"});
  ASSERT_TRUE(loader.loader_versions);
  EXPECT_TRUE(loader.loader_versions->show_betas);
  EXPECT_EQ(loader.loader_versions->loader_type, "QUILT");
  EXPECT_FALSE(loader.loader_versions->gen);

  EXPECT_TRUE(parse_ok({"--intermediary-generations"}).intermediary_generations);
}

TEST(ParseCommandLine, HelpAndVersionGoToOutputWithStatusZero) {
  // The first element spells out its type so that the loop can deduce the list's element type; the
  // bare braces after it then convert to the same vector.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"-V"},
                                                    {"help"},
                                                    {"help", "client"},
                                                    {"server", "run", "--help"}}) {
    std::ostringstream out;
    std::ostringstream err;
    const auto result = parse_command_line(arguments, defaults, out, err);
    // An absent command line with status 0 marks a request already answered on the output stream.
    EXPECT_FALSE(result.command_line);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(out.str().empty()) << testing::PrintToString(arguments);
    EXPECT_TRUE(err.str().empty()) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace veltane::ui
