// Choosing the game version, loader kind and loader version from already fetched lists.
#include <gtest/gtest.h>

#include "errors.hpp"
#include "install/version_selection.hpp"
#include "locales/catalogue.hpp"
#include "support/error_of.hpp"

namespace veltane::install {
namespace {

using veltane::testing::error_of;
using services::Side;
using services::manifest::MinecraftVersion;
using services::meta::IntermediaryVersion;
using services::meta::LoaderVersion;

// Builds manifest and intermediary lists in memory and checks each choice made from them:
// supported game versions, the intermediary for a side, the loader kind and the loader version.
// build_minecraft_information joins the two lists first, and select_minecraft_version works on the
// result. Failures are compared by their exact message, which error_of takes from the thrown
// error. The wording and the language are global settings, so the test that changes them has to
// put them back.
MinecraftVersion game(const std::string& id, const std::string& type = "release") {
  return {id, type, "https://m/" + id + ".json", {}, "https://m/" + id + "/details.json"};
}

// An empty maven argument yields a default coordinate from the name; the test of duplicate names
// passes its own text to tell two entries apart.
IntermediaryVersion intermediary(const std::string& name, const std::string& maven = "") {
  return {name, true, maven.empty() ? "net.veltanemc:brisel-intermediary:" + name : maven};
}

// A manifest with a plain, a client-only, a server-only, a plain-plus-suffixed and an unsupported
// version, and an intermediary that no manifest entry has.
MinecraftInformation world() {
  // Six manifest entries go in and five stay, because 1.20.1 has no intermediary under any of its
  // possible names. Both entries with the id 1.8.9 stay, told apart by their type.
  return build_minecraft_information(
      {game("1.8.9"), game("1.2.5"), game("1.0"), game("b1.7.3", "old_beta"), game("1.20.1"),
       game("1.8.9", "copy")},
      {intermediary("1.8.9"), intermediary("1.2.5-client"), intermediary("1.0-server"),
       intermediary("b1.7.3-server"), intermediary("b1.7.3"), intermediary("b1.7.3-client"),
       intermediary("1.9.4")},
      2);
}

TEST(MinecraftInformation, KeepsSupportedVersionsInManifestOrder) {
  auto information = world();
  std::vector<std::string> ids;
  for (const auto& version : information.versions) ids.push_back(version.id + "/" + version.type);
  EXPECT_EQ(ids, (std::vector<std::string>{"1.8.9/release", "1.2.5/release", "1.0/release", "b1.7.3/old_beta",
                                           "1.8.9/copy"}));
  EXPECT_EQ(information.generation, 2u);
  EXPECT_EQ(information.intermediary.size(), 7u);
  // The intermediaries are not reduced to those in use: 1.9.4 stays in the map although no game
  // version refers to it.
  EXPECT_TRUE(information.intermediary.contains("1.9.4"));
}

// Duplicates are resolved differently on the two sides: the later intermediary replaces the
// earlier one, while for game versions the first entry with an id is selected. A missing
// generation is passed on as missing.
TEST(MinecraftInformation, LaterIntermediaryWithTheSameNameWins) {
  auto information = build_minecraft_information(
      {game("1.8.9")}, {intermediary("1.8.9", "first"), intermediary("1.8.9", "second")}, std::nullopt);
  EXPECT_EQ(information.intermediary.at("1.8.9").maven, "second");
  EXPECT_EQ(information.generation, std::nullopt);
}

TEST(SelectMinecraftVersion, ChoosesTheIntermediaryForTheSide) {
  struct Case {
    const char* requested;
    Side side;
    const char* intermediary;
  };
  // The plain name is tried before the suffixed one. 1.2.5 has no plain entry, so the client gets
  // 1.2.5-client; b1.7.3 has all three, so both sides get the plain one.
  const Case cases[] = {
      {"1.8.9", Side::Client, "1.8.9"},
      {"1.8.9", Side::Server, "1.8.9"},
      {"1.2.5", Side::Client, "1.2.5-client"},
      {"1.0", Side::Server, "1.0-server"},
      // the plain entry wins over side-suffixed ones
      {"b1.7.3", Side::Client, "b1.7.3"},
      {"b1.7.3", Side::Server, "b1.7.3"},
  };
  for (const auto& c : cases) {
    auto resolved = select_minecraft_version(world(), c.requested, c.side);
    EXPECT_EQ(resolved.game_version.id, c.requested);
    EXPECT_EQ(resolved.intermediary_version.version, c.intermediary) << c.requested;
    // The full information is handed on with the choice, not narrowed to the chosen version.
    EXPECT_EQ(resolved.information.versions.size(), 5u);
  }
  // the first manifest entry with the id is taken
  EXPECT_EQ(select_minecraft_version(world(), "1.8.9", Side::Client).game_version.type, "release");
}

TEST(SelectMinecraftVersion, Failures) {
  struct Case {
    const char* requested;
    Side side;
    const char* message;
  };
  // The first two rows name a version that exists for the other side and get a message saying so.
  // The rest are not found: ids are compared exactly, so a trailing space or a capital B is enough
  // to miss. An intermediary's name, such as 1.2.5-client or 1.9.4, is not a game version.
  const Case cases[] = {
      {"1.2.5", Side::Server, "Cannot install 1.2.5 for the server! This version is client-only!"},
      {"1.0", Side::Client, "Cannot install 1.0 for the client! This version is server-only!"},
      {"1.20.1", Side::Client, "Could not find Minecraft version 1.20.1 among supported versions!"},
      {"1.9.4", Side::Client, "Could not find Minecraft version 1.9.4 among supported versions!"},
      {"1.8.9 ", Side::Client, "Could not find Minecraft version 1.8.9  among supported versions!"},
      {"B1.7.3", Side::Client, "Could not find Minecraft version B1.7.3 among supported versions!"},
      {"1.2.5-client", Side::Client,
       "Could not find Minecraft version 1.2.5-client among supported versions!"},
      {"", Side::Server, "Could not find Minecraft version  among supported versions!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { select_minecraft_version(world(), c.requested, c.side); }), c.message);
  }
}

TEST(LoaderType, MatchedWithoutRegardToCase) {
  EXPECT_EQ(get_loader_type("fabric"), services::LoaderType::Fabric);
  EXPECT_EQ(get_loader_type("FaBrIc"), services::LoaderType::Fabric);
  EXPECT_EQ(get_loader_type("quilt"), services::LoaderType::Quilt);
  EXPECT_EQ(get_loader_type("QUILT"), services::LoaderType::Quilt);
  // The whole text must match: a shorter or longer word or a trailing space is refused like an
  // unknown loader.
  for (const char* text : {"", "forge", "quilt ", "fabricc", "fabri"}) {
    EXPECT_EQ(error_of([&] { get_loader_type(text); }), "Unsupported loader type!") << text;
  }
}

// The terminal keeps these errors in English in every language; the window says them in its own.
TEST(LoaderType, TheErrorIsEnglishOnTheTerminalAndTranslatedInTheWindow) {
  // Setting the language alone changes nothing here, because the terminal wording is still in
  // force. The same call gives German text once the window wording is set.
  locales::set_current_locale("de");
  EXPECT_EQ(error_of([] { get_loader_type("forge"); }), "Unsupported loader type!");
  locales::set_wording(locales::Wording::window);
  EXPECT_EQ(error_of([] { get_loader_type("forge"); }), "Nicht unterstützter Loader-Typ!");
  EXPECT_EQ(error_of([] { get_loader_version("latest", {}); }), "In der Liste ist keine Loader-Version");
  // Both settings outlive the test. Left as they are, they would turn the English messages
  // expected by other tests in this process into German ones.
  locales::set_wording(locales::Wording::terminal);
  locales::set_current_locale("en");
}

TEST(LoaderVersion, LatestIsTheFirstListedWhateverItsStability) {
  const std::vector<LoaderVersion> versions{
      {"0.17.0-beta.2", false, "m", ".", 3}, {"0.16.10", true, "m", ".", 2}, {"0.16.9", true, "m", ".", 1}};
  // The position in the list decides, so a beta is returned when it stands first.
  EXPECT_EQ(get_loader_version("latest", versions).version, "0.17.0-beta.2");
  EXPECT_EQ(get_loader_version("0.16.9", versions).build, 1);
  EXPECT_EQ(get_loader_version("0.17.0-beta.2", versions).build, 3);
  EXPECT_EQ(error_of([&] { get_loader_version("Latest", versions); }),
            "Could not find loader version: Latest");
  // No prefix matching: 0.16 does not stand for 0.16.10 or 0.16.9.
  EXPECT_EQ(error_of([&] { get_loader_version("0.16", versions); }), "Could not find loader version: 0.16");
  // An empty list has its own message for "latest", whereas a named version is reported as not
  // found, just as with a full list.
  EXPECT_EQ(error_of([&] { get_loader_version("latest", {}); }), "Failed to find loader version in list");
  EXPECT_EQ(error_of([&] { get_loader_version("0.16.9", {}); }), "Could not find loader version: 0.16.9");
}

TEST(LoaderVersion, StableIsTheFirstListedThatIsNoBeta) {
  const struct {
    std::vector<LoaderVersion> versions;
    const char* chosen;  // nullptr: none is stable
  } cases[] = {
      {{{"0.17.0-beta.2", false, "m", ".", 3}, {"0.16.10", true, "m", ".", 2}, {"0.16.9", true, "m", ".", 1}},
       "0.16.10"},
      // The text decides, as for the listing's betas, not the service's "stable" member.
      {{{"0.16.10-rc.1", true, "m", ".", 2}, {"0.16.9", false, "m", ".", 1}}, "0.16.9"},
      {{{"0.10.6+build.214", false, "m", "+build.", 214}}, "0.10.6+build.214"},
      {{{"0.28.0-beta.5", false, "m", ".", 5}}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    if (c.chosen) {
      EXPECT_EQ(get_loader_version("stable", c.versions).version, c.chosen);
    } else {
      // Betas alone and an empty list end in the same error; there is no fallback to the newest
      // beta.
      EXPECT_EQ(error_of([&] { get_loader_version("stable", c.versions); }),
                "Failed to find a stable loader version in list");
    }
  }
  // The keyword is case-sensitive: with a capital letter it is looked up as a version name and not
  // found.
  EXPECT_EQ(error_of([&] { get_loader_version("Stable", cases[0].versions); }),
            "Could not find loader version: Stable");
}

}  // namespace
}  // namespace veltane::install
