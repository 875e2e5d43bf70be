// What a successful parse hands on: the values reach the CommandLine as the user wrote them, with the
// documented defaults otherwise.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/command_tree.hpp"

namespace veltane::cli {
namespace {

// The folders are, in order, those expected below for client, mmc and server. Passing fixed ones
// to the parser keeps the results independent of the machine and user running the tests.
const install::DefaultDirectories defaults{"/home/u/.minecraft", "/srv/x", "/srv/x/server"};

// The parsed command of type T, or null: an installation mode, or a listing.
template <class T>
const T* as(const CommandLine& command_line) {
  // Installation requests are a variant nested inside CommandLine, while listings are its direct
  // alternatives. The choice must be made at compile time, because std::get_if does not compile
  // for a type the variant lacks.
  if constexpr (std::is_same_v<T, install::ClientRequest> || std::is_same_v<T, install::MmcRequest> ||
                std::is_same_v<T, install::ServerRequest>) {
    // Two steps, each of which can give null: first the outer variant must hold an installation,
    // then that must be of type T. The pointer returned refers into the argument and is valid only
    // as long as it lives.
    const auto* request = std::get_if<install::InstallRequest>(&command_line);
    return request == nullptr ? nullptr : std::get_if<T>(request);
  } else {
    return std::get_if<T>(&command_line);
  }
}

// Parses arguments that are expected to succeed. The error stream is captured so that a failure
// shows the parser's own message beside the arguments.
CommandLine parse_ok(std::vector<std::string> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  auto result = parse_command_line(arguments, defaults, out, err);
  EXPECT_TRUE(result.command_line.has_value()) << testing::PrintToString(arguments) << "\n" << err.str();
  // After a failed expectation the test continues with a default CommandLine, which avoids reading
  // an empty optional. Callers should therefore assert the type before using the result.
  return result.command_line.value_or(CommandLine{});
}

TEST(ParseCommandLine, ClientDefaults) {
  const auto command_line = parse_ok({"client", "-m", "1.8.9"});
  ASSERT_TRUE(as<install::ClientRequest>(command_line));
  // Guards the helper as well as the parser: as() must give null for the alternatives that are not
  // held.
  EXPECT_FALSE(as<install::MmcRequest>(command_line) || as<install::ServerRequest>(command_line) ||
               as<GameVersionsCommand>(command_line));
  const auto& client = *as<install::ClientRequest>(command_line);
  EXPECT_EQ(client.dir, "/home/u/.minecraft");
  EXPECT_TRUE(client.generate_profile);
  EXPECT_EQ(client.install.minecraft_version, "1.8.9");
  EXPECT_EQ(client.install.loader_type, "fabric");
  EXPECT_EQ(client.install.loader_version, "latest");
  // gen is optional, and no value here means that the option was not given, which differs from a
  // given 0.
  EXPECT_FALSE(client.install.gen);
  EXPECT_FALSE(client.install.exclude_wendle);
}

TEST(ParseCommandLine, ClientValues) {
  // One call mixes the ways of giving a value: attached, separate and with an equals sign, along
  // with the hidden --client and --generation. The profile option is set to false because true is
  // the default and would prove nothing.
  const auto command_line =
      parse_ok({"--client", "-m1.8.9", "--loader-type", "Quilt", "--loader-version=0.1", "-p", "false",
                "--generation", "4294967295", "-d", "/x", "--exclude-wendle"});
  ASSERT_TRUE(as<install::ClientRequest>(command_line));
  const auto& client = *as<install::ClientRequest>(command_line);
  EXPECT_EQ(client.dir, "/x");
  EXPECT_FALSE(client.generate_profile);
  EXPECT_EQ(client.install.minecraft_version, "1.8.9");
  EXPECT_EQ(client.install.loader_type, "Quilt");  // the user's spelling is kept
  EXPECT_EQ(client.install.loader_version, "0.1");
  // The largest unsigned 32-bit value has to arrive without overflow or a change of sign.
  EXPECT_EQ(client.install.gen, 4294967295U);
  EXPECT_TRUE(client.install.exclude_wendle);
}

TEST(ParseCommandLine, ShortOptionWithEqualsSign) {
  // The pointer from as() refers into a temporary, which lives until the end of the full
  // expression. Keeping that pointer for a later statement would leave it dangling.
  EXPECT_EQ(as<install::ClientRequest>(parse_ok({"client", "-m=1.8.9"}))->install.minecraft_version, "1.8.9");
  // An empty value is accepted and handed on as an empty string. The following -d= must not be
  // swallowed as the value of -m.
  EXPECT_EQ(as<install::ClientRequest>(parse_ok({"client", "-m=", "-d="}))->install.minecraft_version, "");
  // With the equals sign a value may begin with a hyphen, which is refused when it stands as a
  // separate word.
  EXPECT_EQ(as<install::ClientRequest>(parse_ok({"client", "-m", "1", "-d=-x"}))->dir, "-x");
  // Only the first equals sign separates name from value, so the second stays in the path.
  EXPECT_EQ(as<install::ClientRequest>(parse_ok({"client", "-m", "1", "--dir=/a=b"}))->dir, "/a=b");
}

TEST(ParseCommandLine, MmcAndItsAliases) {
  for (const char* name : {"mmc", "prism", "--mmc", "--prism"}) {
    // Both switches are given the opposite of their defaults, so a value that was ignored would
    // show; the defaults are checked separately after the loop.
    const auto command_line = parse_ok({name, "-m", "1.8.9", "-z", "false", "--copy-profile-path", "true"});
    ASSERT_TRUE(as<install::MmcRequest>(command_line)) << name;
    EXPECT_EQ(as<install::MmcRequest>(command_line)->dir, "/srv/x");
    EXPECT_FALSE(as<install::MmcRequest>(command_line)->generate_zip);
    EXPECT_TRUE(as<install::MmcRequest>(command_line)->copy_profile_path);
    EXPECT_EQ(as<install::MmcRequest>(command_line)->install.minecraft_version, "1.8.9");
  }
  const auto defaults_only = parse_ok({"mmc", "-m", "1"});
  EXPECT_TRUE(as<install::MmcRequest>(defaults_only)->generate_zip);
  EXPECT_FALSE(as<install::MmcRequest>(defaults_only)->copy_profile_path);
}

TEST(ParseCommandLine, ServerWithAndWithoutRun) {
  for (const char* download : {"--download-minecraft", "--download-server", "--download"}) {
    const auto command_line = parse_ok({"server", "-m", "1.8.9", download});
    ASSERT_TRUE(as<install::ServerRequest>(command_line)) << download;
    EXPECT_TRUE(as<install::ServerRequest>(command_line)->download_minecraft) << download;
    // run is empty unless the nested subcommand was written, so a plain server installation starts
    // nothing by itself.
    EXPECT_FALSE(as<install::ServerRequest>(command_line)->run);
    EXPECT_EQ(as<install::ServerRequest>(command_line)->dir, "/srv/x/server");
  }

  // Options before the nested "run" still belong to server: gen must reach the installation
  // settings and not be lost when the subcommand follows.
  const auto plain_run = parse_ok({"server", "-m", "1.8.9", "--gen", "2", "run"});
  ASSERT_TRUE(as<install::ServerRequest>(plain_run) && as<install::ServerRequest>(plain_run)->run);
  EXPECT_FALSE(as<install::ServerRequest>(plain_run)->run->args);
  EXPECT_FALSE(as<install::ServerRequest>(plain_run)->run->java);
  EXPECT_EQ(as<install::ServerRequest>(plain_run)->install.gen, 2U);

  const auto full_run =
      parse_ok({"server", "-m", "1.8.9", "run", "--java", "/usr/bin/java", "--args=-Xmx2G  -X"});
  // The first operand guards the second: as() may return null, and the && stops before it is
  // dereferenced.
  ASSERT_TRUE(as<install::ServerRequest>(full_run) && as<install::ServerRequest>(full_run)->run);
  // Both spaces survive, so the parser neither splits the text nor tidies it.
  EXPECT_EQ(as<install::ServerRequest>(full_run)->run->args,
            "-Xmx2G  -X");  // split later, by the installation
  EXPECT_EQ(as<install::ServerRequest>(full_run)->run->java, "/usr/bin/java");

  const auto empty_args = parse_ok({"server", "-m", "1", "run", "--args="});
  // Present but empty, unlike the plain run above, where args holds no value at all.
  EXPECT_EQ(as<install::ServerRequest>(empty_args)->run->args, "");
}

TEST(ParseCommandLine, Listings) {
  const auto game = parse_ok({"minecraft-versions", "-s", "--show-historical", "--gen", "0"});
  ASSERT_TRUE(as<GameVersionsCommand>(game));
  EXPECT_TRUE(as<GameVersionsCommand>(game)->show_snapshots);
  EXPECT_TRUE(as<GameVersionsCommand>(game)->show_historical);
  // The comparison also requires a value to be present, so a 0 mistaken for "not given" would fail
  // here.
  EXPECT_EQ(as<GameVersionsCommand>(game)->gen, 0U);

  const auto loader = parse_ok({"--list-loader-versions", "-b", "--loader-type", "QUILT"});
  ASSERT_TRUE(as<LoaderVersionsCommand>(loader));
  EXPECT_TRUE(as<LoaderVersionsCommand>(loader)->show_betas);
  EXPECT_EQ(as<LoaderVersionsCommand>(loader)->loader_type, "QUILT");
  // Omitting the option leaves it empty for listings too, as for installations.
  EXPECT_FALSE(as<LoaderVersionsCommand>(loader)->gen);

  // Only the type of the command is checked here, through the pointer being non-null.
  EXPECT_TRUE(as<IntermediaryGenerationsCommand>(parse_ok({"--intermediary-generations"})));
}

TEST(ParseCommandLine, HelpAndVersionGoToOutputWithStatusZero) {
  // The help flag, the version flag and the help subcommand are all covered, also with a named and
  // a nested subcommand.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"-V"},
                                                    {"help"},
                                                    {"help", "client"},
                                                    {"server", "run", "--help"}}) {
    std::ostringstream out;
    std::ostringstream err;
    const auto result = parse_command_line(arguments, defaults, out, err);
    // No command is returned although the status is 0, so a caller has to test for a command
    // before running one and cannot go by the status alone.
    EXPECT_FALSE(result.command_line);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(out.str().empty()) << testing::PrintToString(arguments);
    // The text belongs on the output stream alone, so that it can be piped or redirected without
    // loss.
    EXPECT_TRUE(err.str().empty()) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace veltane::cli
