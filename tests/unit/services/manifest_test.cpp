// The manifest site's addresses, vanilla profile names, the download of a side and the LWJGL lookup.
#include <gtest/gtest.h>

#include "errors.hpp"
#include "services/manifest.hpp"
#include "settings.hpp"

namespace veltane::services::manifest {
namespace {

TEST(ManifestUrls, PathsWithAndWithoutGeneration) {
  EXPECT_EQ(version_manifest_url(std::nullopt),
            settings::manifest_url() + "/mc-versions/version_manifest.json");
  EXPECT_EQ(version_manifest_url(2), settings::manifest_url() + "/mc-versions/gen2/version_manifest.json");
  EXPECT_EQ(version_manifest_url(12), settings::manifest_url() + "/mc-versions/gen12/version_manifest.json");
}

TEST(VanillaProfileName, GivenGenerationNeedsNoFetch) {
  EXPECT_EQ(vanilla_profile_name("1.8.9", 2), "1.8.9-gen2");
  EXPECT_EQ(vanilla_profile_name("b1.7.3", 12), "b1.7.3-gen12");
  EXPECT_EQ(vanilla_profile_name("1.8.9", 0), "1.8.9-gen0");
}

TEST(VanillaLaunchJson, IdIsSetInPlaceAndTheOutputIsCompactUtf8) {
  struct Case {
    const char* fetched;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"arguments": {"game": []}, "assetIndex": {}, "assets": "1.8", "id": "1.8.9", "libraries": [1, 2.5]})",
       R"({"arguments":{"game":[]},"assetIndex":{},"assets":"1.8","id":"1.8.9-gen2","libraries":[1,2.5]})"},
      {"{\n  \"mainClass\": \"M\"\n}\n", R"({"mainClass":"M","id":"1.8.9-gen2"})"},
      {R"({"id": 5, "z": "caf\u00e9 ☕"})", "{\"id\":\"1.8.9-gen2\",\"z\":\"caf\u00e9 \u2615\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_profile_id(manifest::read_launch_json(c.fetched), "1.8.9-gen2"), c.expected) << c.fetched;
  }
}

TEST(VanillaLaunchJson, TextThatIsNotAnObjectFails) {
  auto failure = [](const std::string& text) -> std::string {
    try {
      manifest::read_launch_json(text);
    } catch (const InstallerError& error) {
      return error.what();
    }
    return "(no error)";
  };
  for (const char* text : {"[]", "\"1.8.9\"", "null", "3"}) {
    EXPECT_EQ(failure(text), "Error while fetching launch json from manifest") << text;
  }
  // Unreadable text: the reader's description, then the whole text.
  for (const char* text : {"{\"id\": ", "<html>Not Found</html>", "", "{\"id\":1,\"id\":2}"}) {
    std::string message = failure(text);
    EXPECT_TRUE(message.ends_with(std::string(": ") + text)) << message;
    EXPECT_GT(message.size(), std::string(text).size() + 2) << message;
  }
}

TEST(VersionDownloads, ForSide) {
  VersionDownloads downloads{VersionDownload{"c", 1, "https://x/client.jar"}, std::nullopt};
  EXPECT_EQ(downloads.for_side(Side::Client).url, "https://x/client.jar");
  try {
    downloads.for_side(Side::Server);
    FAIL() << "no server download expected";
  } catch (const InstallerError& error) {
    EXPECT_STREQ(error.what(), "Version does not have download for side server");
  }
  VersionDownloads server_only{std::nullopt, VersionDownload{"s", 2, "https://x/server.jar"}};
  EXPECT_EQ(server_only.for_side(Side::Server).size, 2u);
  EXPECT_THROW(server_only.for_side(Side::Client), InstallerError);
}

TEST(FindLwjgl, FirstLibraryWhoseArtifactIsLwjgl) {
  struct Case {
    const char* libraries;
    const char* url;
    const char* version;
  };
  const Case cases[] = {
      {R"([{"downloads":{"artifact":{"path":"p","url":"https://l/2.9.4.jar"}},"name":"org.lwjgl.lwjgl:lwjgl:2.9.4"}])",
       "https://l/2.9.4.jar", "2.9.4"},
      {R"([{"name":"org.lwjgl.lwjgl:lwjgl:2.9.4"}])", "", "2.9.4"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3","downloads":{"classifiers":{}}}])", "", "3.3.3"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3","downloads":{"artifact":"https://l/"}}])", "", "3.3.3"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3","downloads":{"artifact":{"url":5}}}])", "", "3.3.3"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3","downloads":[{"artifact":{"url":"x"}}]}])", "", "3.3.3"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3","artifact":{"url":"top-level"}}])", "top-level", "3.3.3"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3","artifact":7,"downloads":{"artifact":{"url":"x"}}}])", "",
       "3.3.3"},
      {R"([{"name":"org.lwjgl:lwjgl:3.3.3:natives-linux","downloads":{"artifact":{"url":"n"}}}])", "n",
       "3.3.3"},
      // first match wins, whatever follows
      {R"([{"name":"org.lwjgl:lwjgl-glfw:3.3.3"},)"
       R"({"name":"org.lwjgl.lwjgl:lwjgl:2.9.2","downloads":{"artifact":{"url":"a"}}},)"
       R"({"name":"org.lwjgl.lwjgl:lwjgl:2.9.4","downloads":{"artifact":{"url":"b"}}}])",
       "a", "2.9.2"},
      // entries that cannot match are skipped, short names included
      {R"([5,"org.lwjgl:lwjgl:1",{"name":1},{},{"name":""},{"name":"lwjgl"},{"name":"x:lwjgl"},)"
       R"({"name":"org.lwjgl:lwjgl:3.2.1"}])",
       "", "3.2.1"},
  };
  for (const auto& c : cases) {
    text::Json launch_json = {{"id", "1.8.9"}, {"libraries", text::Json::parse(c.libraries)}};
    auto found = find_lwjgl_in(launch_json, "1.8.9");
    EXPECT_EQ(found.url, c.url) << c.libraries;
    EXPECT_EQ(found.version, c.version) << c.libraries;
  }
}

TEST(FindLwjgl, NoMatchNamesTheVersion) {
  const char* documents[] = {
      R"({"libraries":[]})",
      R"({"libraries":[{"name":"org.lwjgl:lwjgl-opengl:3.3.3"},{"name":"lwjgl:org:3"},{"name":"x:Lwjgl:1"}]})",
      R"({"libraries":[{"name":"x:lwjgl"}]})",
      R"({"libraries":{"name":"org.lwjgl:lwjgl:3.3.3"}})",
      R"({"id":"1.8.9"})",
      R"([{"name":"org.lwjgl:lwjgl:3.3.3"}])",
  };
  for (const char* document : documents) {
    try {
      find_lwjgl_in(text::Json::parse(document), "1.8.9");
      ADD_FAILURE() << "expected no match in " << document;
    } catch (const InstallerError& error) {
      EXPECT_STREQ(error.what(), "Unable to find lwjgl version for Minecraft 1.8.9") << document;
    }
  }
}

}  // namespace
}  // namespace veltane::services::manifest
