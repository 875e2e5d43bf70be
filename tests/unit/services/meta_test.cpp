// The loader metadata service's addresses and the edits made to a fetched loader launch JSON.
#include <gtest/gtest.h>

#include "services/meta.hpp"
#include "settings.hpp"

namespace veltane::services::meta {
namespace {

TEST(MetaUrls, PathsWithAndWithoutGeneration) {
  struct Case {
    std::string url;
    const char* path;
  };
  const Case cases[] = {
      {loader_versions_url(std::nullopt, LoaderType::Fabric), "/v3/versions/fabric-loader"},
      {loader_versions_url(std::nullopt, LoaderType::Quilt), "/v3/versions/quilt-loader"},
      {loader_versions_url(2, LoaderType::Fabric), "/v3/versions/gen2/fabric-loader"},
      {loader_versions_url(12, LoaderType::Quilt), "/v3/versions/gen12/quilt-loader"},
      {intermediary_versions_url(std::nullopt), "/v3/versions/intermediary"},
      {intermediary_versions_url(0), "/v3/versions/gen0/intermediary"},
      {intermediary_versions_url(4294967295u), "/v3/versions/gen4294967295/intermediary"},
      {intermediary_generations_url(), "/v3/versions/intermediary_generations"},
      {profile_libraries_url("1.8.9", std::nullopt), "/v3/versions/libraries/1.8.9"},
      {profile_libraries_url("1.8.9", 2), "/v3/versions/gen2/libraries/1.8.9"},
      {launch_json_url("1.8.9", LoaderType::Fabric, "0.16.9", std::nullopt, Side::Client),
       "/v3/versions/fabric-loader/1.8.9/0.16.9/profile/json"},
      {launch_json_url("1.8.9", LoaderType::Fabric, "0.16.9", 2, Side::Client),
       "/v3/versions/gen2/fabric-loader/1.8.9/0.16.9/profile/json"},
      {launch_json_url("1.2.5", LoaderType::Quilt, "0.26.0-beta.1", std::nullopt, Side::Server),
       "/v3/versions/quilt-loader/1.2.5/0.26.0-beta.1/server/json"},
      {launch_json_url("1.2.5", LoaderType::Quilt, "0.26.0", 1, Side::Server),
       "/v3/versions/gen1/quilt-loader/1.2.5/0.26.0/server/json"},
      // A placeholder-like text inside a value is not filled by the next value.
      {launch_json_url("a{}b", LoaderType::Fabric, "0.1", 2, Side::Client),
       "/v3/versions/gen2/fabric-loader/a%7B%7Db/0.1/profile/json"},
      // Each version is one encoded path segment.
      {launch_json_url("1.13 Pre-Release 2", LoaderType::Fabric, "0.1?x#y", std::nullopt, Side::Client),
       "/v3/versions/fabric-loader/1.13%20Pre-Release%202/0.1%3Fx%23y/profile/json"},
      {launch_json_url("..", LoaderType::Quilt, "a/../b%2f", std::nullopt, Side::Server),
       "/v3/versions/quilt-loader/%2E%2E/a%2F..%2Fb%252f/server/json"},
      {profile_libraries_url("1.13 Pre-Release 2", 1), "/v3/versions/gen1/libraries/1.13%20Pre-Release%202"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.url, settings::meta_url() + c.path);
  }
}

TEST(ProfileJsonLibrary, WrittenWithNameThenUrl) {
  EXPECT_EQ((ProfileJsonLibrary{"a:b:1", "https://m/"}.to_json().dump()),
            R"({"name":"a:b:1","url":"https://m/"})");
}

// The document as the client installation would receive it, with `release` in place of the release
// repository address: a renamed library's url reads "release/", the address ending with "/".
std::string edited(const std::string& document_text, const std::vector<ProfileJsonLibrary>& added = {}) {
  text::Json document = text::Json::parse(document_text);
  meta::edit_launch_json(document, "1.8.9-gen2", added);
  std::string text = document.dump();
  const std::string release = settings::maven_release_url();
  for (auto at = text.find(release); at != std::string::npos; at = text.find(release, at)) {
    text.replace(at, release.size(), "release");
  }
  return text;
}

TEST(LaunchJsonEdits, InheritsFromIsReplacedInPlaceOrAppended) {
  EXPECT_EQ(edited(R"({"id":"x","inheritsFrom":"1.8.9","type":"release"})"),
            R"({"id":"x","inheritsFrom":"1.8.9-gen2","type":"release"})");
  EXPECT_EQ(edited(R"({"id":"x","type":"release"})"),
            R"({"id":"x","type":"release","inheritsFrom":"1.8.9-gen2"})");
}

TEST(LaunchJsonEdits, IntermediaryLibrariesAreRenamed) {
  struct Case {
    const char* library;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"name":"net.fabricmc:intermediary:1.8.9","url":"https://maven.fabricmc.net/"})",
       R"({"name":"net.veltanemc:brisel-intermediary:1.8.9","url":"release/"})"},
      {R"({"name":"org.quiltmc:hashed:1.8.9","url":"https://maven.quiltmc.org/"})",
       R"({"name":"net.veltanemc:brisel-intermediary:1.8.9","url":"release/"})"},
      // url keeps its place before other members; a missing url comes last
      {R"({"url":"u","name":"net.fabricmc:intermediary:1.8.9","sha1":"s"})",
       R"({"url":"release/","name":"net.veltanemc:brisel-intermediary:1.8.9","sha1":"s"})"},
      {R"({"name":"org.quiltmc:hashed:1.8.9","size":3})",
       R"({"name":"net.veltanemc:brisel-intermediary:1.8.9","size":3,"url":"release/"})"},
      // only a name that begins with the prefix is replaced
      {R"({"name":"com.example:net.fabricmc:intermediary:1","url":"u"})",
       R"({"name":"com.example:net.fabricmc:intermediary:1","url":"u"})"},
      {R"({"name":" org.quiltmc:hashed:1","url":"u"})", R"({"name":" org.quiltmc:hashed:1","url":"u"})"},
      {R"({"name":"net.fabricmc:fabric-loader:0.16.9","url":"u"})",
       R"({"name":"net.fabricmc:fabric-loader:0.16.9","url":"u"})"},
      // entries that are not objects with a text name are left alone
      {R"({"name":7,"url":"u"})", R"({"name":7,"url":"u"})"},
      {R"({"url":"u"})", R"({"url":"u"})"},
      {R"("net.fabricmc:intermediary:1.8.9")", R"("net.fabricmc:intermediary:1.8.9")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edited(std::string(R"({"libraries":[)") + c.library + "]}"),
              std::string(R"({"libraries":[)") + c.expected + R"(],"inheritsFrom":"1.8.9-gen2"})")
        << c.library;
  }
}

TEST(LaunchJsonEdits, FetchedLibrariesAreAppendedInOrderAfterTheDocumentsOwn) {
  EXPECT_EQ(
      edited(
          R"({"id":"x","libraries":[{"name":"a:a:1","url":"u"},{"name":"net.fabricmc:intermediary:2"}],"mainClass":"M"})",
          {{"b:b:1", "https://b/"}, {"c:c:1", "https://c/"}}),
      R"({"id":"x","libraries":[{"name":"a:a:1","url":"u"},)"
      R"({"name":"net.veltanemc:brisel-intermediary:2","url":"release/"},)"
      R"({"name":"b:b:1","url":"https://b/"},{"name":"c:c:1","url":"https://c/"}],)"
      R"("mainClass":"M","inheritsFrom":"1.8.9-gen2"})");
}

TEST(LaunchJsonEdits, WithoutALibraryListNothingIsAdded) {
  const std::vector<ProfileJsonLibrary> added{{"b:b:1", "https://b/"}};
  EXPECT_EQ(edited(R"({"id":"x"})", added), R"({"id":"x","inheritsFrom":"1.8.9-gen2"})");
  EXPECT_EQ(edited(R"({"id":"x","libraries":{"name":"a"}})", added),
            R"({"id":"x","libraries":{"name":"a"},"inheritsFrom":"1.8.9-gen2"})");
  EXPECT_EQ(edited(R"({"id":"x","libraries":null})", added),
            R"({"id":"x","libraries":null,"inheritsFrom":"1.8.9-gen2"})");
}

}  // namespace
}  // namespace veltane::services::meta
