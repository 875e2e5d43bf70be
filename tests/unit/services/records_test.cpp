// Strict decoding of every service record: extra members are ignored; a missing required member, a
// member given twice or a member of the wrong type fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/manifest.hpp"
#include "services/maven.hpp"
#include "services/meta.hpp"

namespace veltane::services {
namespace {

struct RecordCase {
  const char* name;
  std::function<void(const text::Json&)> decode;  // decodes one object as the record
  std::string valid;                              // a complete object
  std::vector<const char*> required;
  std::vector<const char*> optional;
};

template <class T>
std::function<void(const text::Json&)> decoder() {
  return [](const text::Json& value) { (void)text::decode<T>(value); };
}

const char* const manifest_entry =
    R"({"id":"1.8.9","type":"release","url":"https://x/1.8.9.json","releaseTime":"2015-12-03T09:24:39+00:00",)"
    R"("details":"https://x/1.8.9/details.json"})";
const char* const latest =
    R"({"old_alpha":"a","classic_server":"c","alpha_server":"s","old_beta":"b","snapshot":"n","release":"r",)"
    R"("pending":"p"})";
const char* const download = R"({"sha1":"ab","size":4294967295,"url":"https://x/client.jar"})";

std::vector<RecordCase> record_cases() {
  return {
      {"LoaderVersion",
       decoder<meta::LoaderVersion>(),
       R"({"version":"0.16.9","stable":true,"maven":"net.fabricmc:fabric-loader:0.16.9","separator":".","build":-3})",
       {"version", "stable", "maven", "separator", "build"},
       {}},
      {"IntermediaryVersion",
       decoder<meta::IntermediaryVersion>(),
       R"({"version":"1.8.9","stable":false,"maven":"net.veltanemc:brisel-intermediary:1.8.9"})",
       {"version", "stable", "maven"},
       {}},
      {"IntermediaryGenerations",
       decoder<meta::IntermediaryGenerations>(),
       R"({"latestIntermediaryGeneration":3,"stableIntermediaryGeneration":2})",
       {"latestIntermediaryGeneration", "stableIntermediaryGeneration"},
       {}},
      {"ProfileJsonLibrary",
       decoder<meta::ProfileJsonLibrary>(),
       R"({"name":"a:b:1","url":"https://m/"})",
       {"name", "url"},
       {}},
      {"MavenVersion",
       decoder<maven::MavenVersion>(),
       R"({"isSnapshot":false,"version":"1.2.0"})",
       {"isSnapshot", "version"},
       {}},
      {"LatestVersions",
       decoder<manifest::LatestVersions>(),
       latest,
       {"old_alpha", "classic_server", "alpha_server", "old_beta", "snapshot", "release", "pending"},
       {}},
      {"MinecraftVersion",
       decoder<manifest::MinecraftVersion>(),
       manifest_entry,
       {"id", "type", "url", "releaseTime", "details"},
       {}},
      {"VersionManifest",
       decoder<manifest::VersionManifest>(),
       std::string(R"({"latest":)") + latest + R"(,"versions":[)" + manifest_entry + "]}",
       {"latest", "versions"},
       {}},
      {"VersionDownload", decoder<manifest::VersionDownload>(), download, {"sha1", "size", "url"}, {}},
      {"VersionDownloads",
       decoder<manifest::VersionDownloads>(),
       std::string(R"({"client":)") + download + R"(,"server":)" + download + "}",
       {},
       {"client", "server"}},
      {"VersionDetails",
       decoder<manifest::VersionDetails>(),
       std::string(R"({"libraries":[{"name":"x"}],"normalizedVersion":"1.8.9","downloads":{"client":)") +
           download + "}}",
       {"normalizedVersion", "downloads"},
       {"libraries"}},
  };
}

// A value of another JSON type than `value`.
text::Json wrong_type_for(const text::Json& value) {
  return value.is_string() ? text::Json(1) : text::Json("text");
}

TEST(Records, CompleteObjectWithUnknownMembersDecodes) {
  for (const auto& c : record_cases()) {
    text::Json object = text::parse_json_strict(c.valid);
    object["unknownMember"] = text::Json::array({1, "two"});
    EXPECT_NO_THROW(c.decode(object)) << c.name;
  }
}

TEST(Records, MissingRequiredMemberFails) {
  for (const auto& c : record_cases()) {
    for (const char* key : c.required) {
      text::Json object = text::parse_json_strict(c.valid);
      object.erase(key);
      EXPECT_THROW(c.decode(object), text::DecodeError) << c.name << " without " << key;
    }
  }
}

TEST(Records, AbsentOrNullOptionalMemberDecodes) {
  for (const auto& c : record_cases()) {
    for (const char* key : c.optional) {
      text::Json object = text::parse_json_strict(c.valid);
      object[key] = nullptr;
      EXPECT_NO_THROW(c.decode(object)) << c.name << " with null " << key;
      object.erase(key);
      EXPECT_NO_THROW(c.decode(object)) << c.name << " without " << key;
    }
  }
}

TEST(Records, MemberOfWrongTypeFails) {
  for (const auto& c : record_cases()) {
    for (const auto& keys : {c.required, c.optional}) {
      for (const char* key : keys) {
        if (std::string(key) == "libraries") continue;  // any JSON value is accepted there
        text::Json object = text::parse_json_strict(c.valid);
        object[key] = wrong_type_for(object[key]);
        EXPECT_THROW(c.decode(object), text::DecodeError) << c.name << " with wrong " << key;
      }
    }
  }
}

TEST(Records, MemberGivenTwiceFails) {
  for (const auto& c : record_cases()) {
    for (const auto& keys : {c.required, c.optional}) {
      for (const char* key : keys) {
        text::Json object = text::parse_json_strict(c.valid);
        // Appending the member again as text keeps the document otherwise valid.
        std::string text = object.dump();
        text.insert(text.size() - 1, ",\"" + std::string(key) + "\":" + object[key].dump());
        EXPECT_THROW(c.decode(text::parse_json_strict(text)), text::DecodeError)
            << c.name << " with " << key << " twice";
      }
    }
  }
}

TEST(Records, NumbersOutsideTheirRangeFail) {
  EXPECT_THROW(text::decode<manifest::VersionDownload>(
                   text::parse_json_strict(R"({"sha1":"a","size":4294967296,"url":"u"})")),
               text::DecodeError);
  EXPECT_THROW(
      text::decode<manifest::VersionDownload>(text::parse_json_strict(R"({"sha1":"a","size":-1,"url":"u"})")),
      text::DecodeError);
  EXPECT_THROW(text::decode<meta::LoaderVersion>(text::parse_json_strict(
                   R"({"version":"1","stable":true,"maven":"m","separator":".","build":2147483648})")),
               text::DecodeError);
  EXPECT_THROW(text::decode<meta::IntermediaryGenerations>(text::parse_json_strict(
                   R"({"latestIntermediaryGeneration":-1,"stableIntermediaryGeneration":2})")),
               text::DecodeError);
}

TEST(Records, MalformedTextIsDescribedWithoutTheReadersInternalTag) {
  try {
    text::parse_json_strict(R"({"id": "1.8.9)");
    FAIL() << "cut text parsed";
  } catch (const text::DecodeError& error) {
    EXPECT_TRUE(std::string_view(error.what()).starts_with("parse error at line 1, column ")) << error.what();
  }
}

TEST(Records, DecodedValues) {
  auto manifest = text::decode<manifest::VersionManifest>(text::parse_json_strict(
      std::string(R"({"latest":)") + latest + R"(,"versions":[)" + manifest_entry + "]}"));
  EXPECT_EQ(manifest.latest.pending, "p");
  EXPECT_EQ(manifest.latest.old_alpha, "a");
  ASSERT_EQ(manifest.versions.size(), 1u);
  EXPECT_EQ(manifest.versions[0].id, "1.8.9");
  EXPECT_EQ(manifest.versions[0].details, "https://x/1.8.9/details.json");
  EXPECT_EQ(manifest.versions[0].release_time.time_since_epoch().count(), 1449134679);

  auto generations = text::decode<meta::IntermediaryGenerations>(
      text::parse_json_strict(R"({"stableIntermediaryGeneration":2,"latestIntermediaryGeneration":3})"));
  EXPECT_EQ(generations.latest, 3u);
  EXPECT_EQ(generations.stable, 2u);

  auto maven_version =
      text::decode<maven::MavenVersion>(text::parse_json_strict(R"({"isSnapshot":true,"version":"1.2.0"})"));
  EXPECT_TRUE(maven_version.is_snapshot);
  EXPECT_EQ(maven_version.version, "1.2.0");

  auto details = text::decode<manifest::VersionDetails>(
      text::parse_json_strict(R"({"normalizedVersion":"1.8.9","downloads":{"server":null}})"));
  EXPECT_FALSE(details.libraries.has_value());
  EXPECT_FALSE(details.downloads.client.has_value());
  EXPECT_FALSE(details.downloads.server.has_value());
}

TEST(Records, ReleaseTimeMustBeRfc3339) {
  text::Json entry = text::parse_json_strict(manifest_entry);
  entry["releaseTime"] = "2015-12-03T09:24:39+0000";
  EXPECT_THROW(text::decode<manifest::MinecraftVersion>(entry), text::DecodeError);
}

TEST(Records, HistoricalKinds) {
  text::Json entry = text::parse_json_strict(manifest_entry);
  for (const char* type : {"release", "snapshot", "pending"}) {
    entry["type"] = type;
    EXPECT_FALSE(text::decode<manifest::MinecraftVersion>(entry).is_historical()) << type;
  }
  for (const char* type : {"old_alpha", "old_beta", "alpha_server", "classic_server", "Release", ""}) {
    entry["type"] = type;
    EXPECT_TRUE(text::decode<manifest::MinecraftVersion>(entry).is_historical()) << type;
  }
}

TEST(Records, LoaderStabilityLooksOnlyAtTheVersionText) {
  struct Case {
    const char* version;
    bool stable_member;
    bool expected;
  };
  const Case cases[] = {
      {"0.16.9", false, true}, {"0.17.0-beta.1", true, false}, {"-", true, false}, {"", false, true}};
  for (const auto& c : cases) {
    meta::LoaderVersion version{c.version, c.stable_member, "m", ".", 1};
    EXPECT_EQ(version.is_stable(), c.expected) << c.version;
  }
}

}  // namespace
}  // namespace veltane::services
