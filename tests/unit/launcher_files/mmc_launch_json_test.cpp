// The game patch conversion over small version documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.hpp"
#include "launcher_files/mmc_launch_json.hpp"

namespace veltane::launcher_files {
namespace {

using text::Json;

// Feeds small version documents to mmc_launch_json and checks the game patch that comes back. Its
// inputs are the game document, the game version, the LWJGL version and the loader document.
// old_style() and new_style() build the two forms of game document, and with() and without()
// change one member for a single case. The download here equals the client entry in both
// documents, so the main jar can be compared with it.
const Json client_download =
    Json::parse(R"({"sha1":"abc","size":12,"url":"https://example.test/client.jar"})");

// Carries its arguments only as one text and has no "arguments" member. A test that needs a game
// list has to add one.
Json old_style() {
  return Json::parse(R"({
    "assetIndex": {"id": "1.8"},
    "downloads": {"client": {"sha1":"abc","size":12,"url":"https://example.test/client.jar"}},
    "id": "1.8.9-gen2",
    "libraries": [{"name": "com.mojang:netty:1.8.8"}, {"name": "org.ow2.asm:asm-all:4.1"}],
    "mainClass": "net.minecraft.client.main.Main",
    "minecraftArguments": "--username ${auth_player_name} --version ${version_name}",
    "releaseTime": "2015-12-03T09:24:39+00:00",
    "type": "release"
  })");
}

// Has both a game list and a legacy text. "--ignored" must not show up in the result, which proves
// that a filled list wins. The two object entries, one of them with an empty rule list, must be
// left out too.
Json new_style() {
  return Json::parse(R"({
    "arguments": {
      "game": ["--username", "${auth_player_name}",
               {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
               "--version", "${version_name}",
               {"rules": [], "value": ["--width", "${resolution_width}"]}],
      "jvm": ["-Dgame=1"]
    },
    "assetIndex": {"id": "17"},
    "downloads": {"client": {"sha1":"abc","size":12,"url":"https://example.test/client.jar"}},
    "libraries": [{"name": "org.lwjgl:lwjgl:3.3.1"}],
    "mainClass": "net.minecraft.client.main.Main",
    "minecraftArguments": "--ignored",
    "releaseTime": "2023-06-12T13:25:51+00:00",
    "type": "release"
  })");
}

// The spaces around the class name are part of the argument and must reach the patch unchanged.
const Json loader_with_jvm =
    Json::parse(R"({"arguments": {"jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "]}})");

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ArgumentCase {
  const char* name;
  Json document;
  std::string expected_arguments;
  std::vector<std::string> expected_traits;  // empty: no "+traits" member
};

// Works on its own copy. Assigning through a JSON pointer creates missing parents, so
// "/arguments/game" also works on old_style(), which has no "arguments".
Json with(Json document, const char* pointer, Json value) {
  document[Json::json_pointer(pointer)] = std::move(value);
  return document;
}

// Changes a copy as well, and a key that is not there is no error.
Json without(Json document, const char* key) {
  document.erase(key);
  return document;
}

class GameArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(GameArguments, MinecraftArgumentsAndTraits) {
  const auto& c = GetParam();
  auto patch = mmc_launch_json(c.document, "1.8.9", "2.9.4", Json::object());
  EXPECT_EQ(patch["minecraftArguments"], c.expected_arguments);
  // Without traits the member must be absent, not an empty list.
  if (c.expected_traits.empty()) {
    EXPECT_FALSE(patch.contains("+traits"));
  } else {
    EXPECT_EQ(patch["+traits"], Json(c.expected_traits));
  }
}

// FirstThreadOnMacOS depends on the game list having entries, even if all of them are objects and
// add no text. An empty list, or a member that is not a list, falls back to the legacy text and
// sets no flag. A legacy value that is not a string gives an empty text, not an error. The
// launchwrapper main class adds "texturepacks", which comes first when both apply.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameArguments,
    testing::Values(
        ArgumentCase{
            "old_style", old_style(), "--username ${auth_player_name} --version ${version_name}", {}},
        ArgumentCase{"new_style_plain_texts_only_trimmed",
                     new_style(),
                     "--username ${auth_player_name} --version ${version_name}",
                     {"FirstThreadOnMacOS"}},
        ArgumentCase{"empty_game_list_keeps_legacy_text",
                     with(old_style(), "/arguments/game", Json::array()),
                     "--username ${auth_player_name} --version ${version_name}",
                     {}},
        ArgumentCase{"empty_game_list_without_legacy_text",
                     with(without(old_style(), "minecraftArguments"), "/arguments/game", Json::array()),
                     "",
                     {}},
        ArgumentCase{"game_member_not_a_list",
                     with(old_style(), "/arguments/game", "--demo"),
                     "--username ${auth_player_name} --version ${version_name}",
                     {}},
        ArgumentCase{"only_objects_gives_empty_text_and_flag",
                     with(without(old_style(), "minecraftArguments"), "/arguments/game",
                          Json::parse(R"([{"value": "--demo"}])")),
                     "",
                     {"FirstThreadOnMacOS"}},
        ArgumentCase{"legacy_text_not_a_string", with(old_style(), "/minecraftArguments", 5), "", {}},
        ArgumentCase{"launchwrapper_main_class",
                     with(old_style(), "/mainClass", "net.minecraft.launchwrapper.Launch"),
                     "--username ${auth_player_name} --version ${version_name}",
                     {"texturepacks"}},
        ArgumentCase{"both_traits_texturepacks_first",
                     with(new_style(), "/mainClass", "net.minecraft.launchwrapper.Launch"),
                     "--username ${auth_player_name} --version ${version_name}",
                     {"texturepacks", "FirstThreadOnMacOS"}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(MmcLaunchJson, MembersInOrderWithTheirValues) {
  // The loader document brings a jvm list, so the optional "+jvmArgs" is present and its place at
  // the end can be checked.
  auto patch = mmc_launch_json(old_style(), "1.8.9", "2.9.4-nightly-20150209", loader_with_jvm);
  std::vector<std::string> keys;
  for (const auto& [key, value] : patch.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"assetIndex", "compatibleJavaMajors", "compatibleJavaName",
                                            "formatVersion", "libraries", "mainClass", "mainJar",
                                            "minecraftArguments", "name", "releaseTime", "requires", "type",
                                            "uid", "version", "+jvmArgs"}));
  EXPECT_EQ(patch["assetIndex"], Json::parse(R"({"id": "1.8"})"));
  EXPECT_EQ(patch["compatibleJavaMajors"], Json::parse("[25, 21, 17, 8]"));
  EXPECT_EQ(patch["compatibleJavaName"], "java-runtime-epsilon");
  EXPECT_EQ(patch["formatVersion"], 1);
  EXPECT_EQ(patch["mainClass"], "net.minecraft.client.main.Main");
  // The client download moves under "artifact", and the game version goes into the middle of the
  // name. The dumps are compared, so the order of members counts.
  EXPECT_EQ(patch["mainJar"].dump(),
            Json::object({{"downloads", Json::object({{"artifact", client_download}})},
                          {"name", "com.mojang:minecraft:1.8.9:client"}})
                .dump());
  EXPECT_EQ(patch["name"], "Minecraft");
  EXPECT_EQ(patch["releaseTime"], "2015-12-03T09:24:39+00:00");
  EXPECT_EQ(patch["requires"].dump(), R"([{"suggests":"2.9.4-nightly-20150209","uid":"org.lwjgl"}])");
  EXPECT_EQ(patch["type"], "release");
  EXPECT_EQ(patch["uid"], "net.minecraft");
  EXPECT_EQ(patch["version"], "1.8.9");
  EXPECT_EQ(patch["+jvmArgs"], loader_with_jvm["arguments"]["jvm"]);
}

TEST(MmcLaunchJson, AsmLibrariesDroppedNamelessAndOddNamesKept) {
  auto document = old_style();
  // The text "org.ow2.asm" anywhere in a name removes the library, not just at its start, as the
  // shaded entry shows. Entries without a text name, and even one that is no object, pass through
  // in their old order.
  document["libraries"] = Json::parse(R"([
    {"name": "org.ow2.asm:asm:9.1"}, {"downloads": {}}, {"name": "a:b:1"}, {"name": 7},
    "not an object", {"name": "x.org.ow2.asm.shaded:y:2"}])");
  auto patch = mmc_launch_json(document, "1.8.9", "2.9.4", Json::object());
  EXPECT_EQ(patch["libraries"],
            Json::parse(R"([{"downloads": {}}, {"name": "a:b:1"}, {"name": 7}, "not an object"])"));
}

TEST(MmcLaunchJson, MissingCopiedMembersAreNull) {
  auto document = old_style();
  for (const char* key : {"assetIndex", "mainClass", "releaseTime", "type"}) document.erase(key);
  auto patch = mmc_launch_json(document, "1.8.9", "2.9.4", Json::object());
  for (const char* key : {"assetIndex", "mainClass", "releaseTime", "type"}) {
    SCOPED_TRACE(key);
    // Must come before the next check: patch[key] would itself add a missing member as null, and
    // the test would pass for the wrong reason.
    ASSERT_TRUE(patch.contains(key));
    EXPECT_TRUE(patch[key].is_null());
  }
}

TEST(MmcLaunchJson, LwjglUidFollowsTheMajor) {
  // The first character decides, not the number: "30" gives org.lwjgl3 like "3.3.1", while "4.0"
  // gives org.lwjgl. The full version text still goes into "suggests".
  for (const auto& [version, uid] :
       std::vector<std::pair<std::string, std::string>>{{"3.3.1", "org.lwjgl3"},
                                                        {"2.9.4-nightly-20150209", "org.lwjgl"},
                                                        {"30", "org.lwjgl3"},
                                                        {"4.0", "org.lwjgl"}}) {
    SCOPED_TRACE(version);
    auto patch = mmc_launch_json(new_style(), "1.20.1", version, Json::object());
    EXPECT_EQ(patch["requires"][0]["uid"], uid);
    EXPECT_EQ(patch["requires"][0]["suggests"], version);
  }
}

TEST(MmcLaunchJson, JvmArgumentsOnlyFromAList) {
  // A loader document of an unexpected shape, even a list at the top, is not an error. It just
  // yields no "+jvmArgs".
  for (const auto* loader : {R"({})", R"({"arguments": {}})", R"({"arguments": {"jvm": "-Dx"}})",
                             R"({"arguments": {"jvm": {"a": 1}}})", R"({"arguments": []})", R"([])"}) {
    SCOPED_TRACE(loader);
    auto patch = mmc_launch_json(old_style(), "1.8.9", "2.9.4", Json::parse(loader));
    EXPECT_FALSE(patch.contains("+jvmArgs"));
  }
  // An empty list is still a list and is copied as one, unlike empty traits, which are left out.
  auto patch = mmc_launch_json(old_style(), "1.8.9", "2.9.4", Json::parse(R"({"arguments": {"jvm": []}})"));
  EXPECT_EQ(patch["+jvmArgs"], Json::array());
}

TEST(MmcLaunchJson, UndefinedInputsEndWithAnError) {
  // Here the client entry is a text where an object is needed. The documents after it lack
  // "downloads", have libraries that are no list, lack libraries, or are no object at all.
  auto no_client = with(old_style(), "/downloads/client", "https://example.test/client.jar");
  auto no_downloads = without(old_style(), "downloads");
  auto libraries_object = with(old_style(), "/libraries", Json::object());
  auto no_libraries = without(old_style(), "libraries");
  for (const auto& document : {no_client, no_downloads, libraries_object, no_libraries, Json::array()}) {
    SCOPED_TRACE(document.dump());
    EXPECT_THROW(mmc_launch_json(document, "1.8.9", "2.9.4", Json::object()), InstallerError);
  }
  // An empty LWJGL version has no first character to choose the uid by.
  EXPECT_THROW(mmc_launch_json(old_style(), "1.8.9", "", Json::object()), InstallerError);
}

TEST(MmcLaunchJson, PrettyOutputUsesTwoSpaces) {
  auto text = mmc_launch_json(old_style(), "1.8.9", "2.9.4", Json::object()).dump(2);
  // The first lines are enough to show both the indent of two spaces and that assetIndex leads.
  EXPECT_TRUE(text.starts_with("{\n  \"assetIndex\": {\n    \"id\": \"1.8\"\n  },\n")) << text;
  // dump() ends at the closing brace, so a caller that wants a final newline has to add it.
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace veltane::launcher_files
