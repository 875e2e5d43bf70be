// Instance templates: substitution, the intermediary patch and instance.cfg byte for byte.
#include <gtest/gtest.h>

#include "errors.hpp"
#include "launcher_files/instance_templates.hpp"

namespace veltane::launcher_files {
namespace {

// Checks the functions that fill in a launcher instance: plain substitution, the component list,
// the intermediary patch and instance.cfg. values() gives the component list tests one ordinary
// set of values, which they change field by field. Fixed layouts are compared as whole text, while
// values with quotes or backslashes are parsed back to show that they stayed inside their strings.
ComponentListValues values() {
  return {"1.8.9", "1.8.9", "0.16.10",  "Fabric Loader", "net.fabricmc.fabric-loader",
          "2.9.4", "2",     "org.lwjgl"};
}

TEST(ReplaceAll, EveryOccurrenceAndInsertedTextIsNotSearchedAgain) {
  EXPECT_EQ(replace_all("a${x}b${x}", "${x}", "1"), "a1b1");
  // The search must go on after the inserted text. Starting over would find the placeholder again
  // each time and never end.
  EXPECT_EQ(replace_all("${x}", "${x}", "${x}${x}"), "${x}${x}");
  EXPECT_EQ(replace_all("none", "${x}", "1"), "none");
}

TEST(ComponentList, SubstitutedAndParsedInOrder) {
  auto list = component_list(values());
  // Comparing the dump checks member order too. The LWJGL version lands in three places: both
  // version members of its own component and the "suggests" of Minecraft.
  EXPECT_EQ(list.dump(2), R"({
  "components": [
    {
      "cachedName": "LWJGL 2",
      "cachedVersion": "2.9.4",
      "cachedVolatile": true,
      "dependencyOnly": true,
      "uid": "org.lwjgl",
      "version": "2.9.4"
    },
    {
      "cachedName": "Minecraft",
      "cachedRequires": [
        {
          "suggests": "2.9.4",
          "uid": "org.lwjgl"
        }
      ],
      "cachedVersion": "1.8.9",
      "important": true,
      "uid": "net.minecraft",
      "version": "1.8.9"
    },
    {
      "cachedName": "Intermediary Mappings",
      "cachedRequires": [
        {
          "equals": "1.8.9",
          "uid": "net.minecraft"
        }
      ],
      "cachedVersion": "1.8.9",
      "dependencyOnly": true,
      "uid": "net.fabricmc.intermediary",
      "version": "1.8.9"
    },
    {
      "cachedName": "Fabric Loader",
      "cachedRequires": [
        {
          "uid": "net.fabricmc.intermediary"
        }
      ],
      "cachedVersion": "0.16.10",
      "uid": "net.fabricmc.fabric-loader",
      "version": "0.16.10"
    }
  ],
  "formatVersion": 1
})");
}

TEST(ComponentList, PlaceholdersReplacedInTheirDocumentedOrder) {
  // A value holding a later placeholder is expanded by it; one holding an earlier one is not.
  auto v = values();
  // The version becomes "${lwjgl_uid}" first, and the later uid step turns that into
  // "${mc_version}". The step for mc_version is over by then, so that text remains.
  v.mc_version = "${lwjgl_uid}";
  v.lwjgl_uid = "${mc_version}";
  auto list = component_list(v);
  EXPECT_EQ(list["components"][1]["version"], "${mc_version}");
  EXPECT_EQ(list["components"][0]["uid"], "${mc_version}");
}

TEST(ComponentList, QuotesInValuesStayText) {
  auto v = values();
  // Pasted in without escaping, this value would close its string and add a second "important"
  // member. The backslash at its end would also escape the closing quote.
  v.mc_version = R"(1.8.9", "important": false, "x": "\)";
  auto list = component_list(v);
  EXPECT_EQ(list["components"][1]["version"], v.mc_version);
  EXPECT_EQ(list["components"][1]["important"], true);
}

TEST(IntermediaryPatch, ByteForByte) {
  // The library name is the third argument, a colon and the second argument. The "requires" entry
  // takes the plain game version, while the patch's own version is the longer "1.8.9-client".
  EXPECT_EQ(intermediary_patch("1.8.9", "1.8.9-client", "net.veltanemc:brisel-intermediary",
                               "https://maven.example.test/releases/"),
            "{\n"
            "    \"formatVersion\": 1,\n"
            "    \"libraries\": [\n"
            "        {\n"
            "            \"name\": \"net.veltanemc:brisel-intermediary:1.8.9-client\",\n"
            "            \"url\": \"https://maven.example.test/releases/\"\n"
            "        }\n"
            "    ],\n"
            "    \"name\": \"Intermediary Mappings\",\n"
            "    \"requires\": [\n"
            "        {\n"
            "            \"equals\": \"1.8.9\",\n"
            "            \"uid\": \"net.minecraft\"\n"
            "        }\n"
            "    ],\n"
            "    \"type\": \"release\",\n"
            "    \"uid\": \"net.fabricmc.intermediary\",\n"
            "    \"version\": \"1.8.9-client\"\n"
            "}\n");
}

TEST(IntermediaryPatch, QuotesInValuesKeepItValidJson) {
  auto text = intermediary_patch("1\"8", "a\\b", "g:\"a", "https://m.test/releases");
  // The strict parse must succeed before the values are compared, so a quote that breaks out of
  // its string fails here.
  auto parsed = text::parse_json_strict(text);
  EXPECT_EQ(parsed["requires"][0]["equals"], "1\"8");
  EXPECT_EQ(parsed["version"], "a\\b");
  EXPECT_EQ(parsed["libraries"][0]["name"], "g:\"a:a\\b");
}

TEST(InstanceCfg, ByteForByte) {
  // The quotes in the list and in Env are written with a backslash before each, and the last line
  // has no newline after it.
  EXPECT_EQ(
      instance_cfg("Veltane Gen2 Fabric 1.8.9"),
      "InstanceType=OneSix\nMCLaunchMethod=LauncherPart\niconKey=veltane\nname=Veltane Gen2 Fabric 1.8.9\n"
      "OverrideModDownloadLoaders=true\nModDownloadLoaders=[\\\"veltane\\\", \\\"legacy-fabric\\\", "
      "\\\"babric\\\"]\nOverrideEnv=true\nEnv={\\\"__GL_THREADED_OPTIMIZATIONS\\\":\\\"0\\\"}");
}

}  // namespace
}  // namespace veltane::launcher_files
