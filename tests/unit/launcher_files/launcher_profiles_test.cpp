// The launcher profiles update on real files: file choice, in-place edits, new profiles, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "errors.hpp"
#include "launcher_files/icon.hpp"
#include "launcher_files/launcher_profiles.hpp"
#include "support/error_of.hpp"
#include "support/temp_dir.hpp"
#include "text/json_record.hpp"

namespace veltane::launcher_files {
namespace {

using veltane::testing::error_of;

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using text::Json;

// Runs update_profiles on real files in temporary directories and reads the result back from disk.
// The tests cover which file is chosen, what an existing or a new profile looks like afterwards,
// and that errors leave the content alone. Most go through the helper update(), whose defaults
// produce the profile key kName. Several also count the directory entries, because a leftover
// temporary file would be a fault even when the content is right.
constexpr const char* kName = "Veltane Gen2 Fabric 1.8.9";

// Sets only the id and the type; the other members keep their defaults.
services::manifest::MinecraftVersion game_version(const std::string& id = "1.8.9") {
  services::manifest::MinecraftVersion version;
  version.id = id;
  version.type = "release";
  return version;
}

// Fixes the game version at 1.8.9, so with the default loader and generation the profile key is
// kName. Callers that pass only another profile id still update that same profile.
void update(const fs::path& dir, const std::string& profile_id = "fabric-loader-0.16.9-1.8.9",
            services::LoaderType loader = services::LoaderType::Fabric, std::uint32_t generation = 2) {
  update_profiles(dir, profile_id, game_version(), loader, generation);
}

// Gives the keys in document order, so comparing the result with a list also checks where a new
// profile was put.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& item : object.items()) out.push_back(item.key());
  return out;
}

// An indented file as the launcher writes it, with members in no sorted order.
constexpr const char* kIndented = R"({
  "settings" : {
    "enableAdvanced" : false,
    "crashAssistance" : true
  },
  "profiles" : {
    "4c4a13f34d28758e428aa4261934fb43" : {
      "created" : "1970-01-02T00:00:00.000Z",
      "icon" : "Grass",
      "lastVersionId" : "latest-release",
      "name" : "",
      "type" : "latest-release"
    },
    "fabric-loader-1.19" : {
      "name" : "fabric-loader-1.19",
      "lastVersionId" : "fabric-loader-0.14.19-1.19",
      "javaArgs" : "-Xmx12G \u00e9",
      "type" : "custom"
    }
  },
  "version" : 3
}
)";

TEST(UpdateProfiles, OnlyTheMicrosoftStoreFileChangesWhenBothExist) {
  TempDir dir;
  // Kept in a variable because the check below is for the same bytes, not just for equal JSON.
  const std::string classic = R"({"profiles":{}})";
  write_file(dir.path() / "launcher_profiles.json", classic);
  write_file(dir.path() / "launcher_profiles_microsoft_store.json", R"({"profiles":{}})");

  update(dir.path());

  EXPECT_EQ(read_file(dir.path() / "launcher_profiles.json"), classic);
  const Json store = Json::parse(read_file(dir.path() / "launcher_profiles_microsoft_store.json"));
  EXPECT_EQ(keys(store["profiles"]), std::vector<std::string>{kName});
}

TEST(UpdateProfiles, IndentedFileComesBackCompactWithEveryMemberInOrder) {
  TempDir dir;
  const fs::path file = dir.path() / "launcher_profiles.json";
  write_file(file, kIndented);

  update(dir.path());

  const std::string text = read_file(file);
  Json written = Json::parse(text);
  // Dumping the parsed text again must give the same bytes, which holds only if the file was
  // written without indentation.
  EXPECT_EQ(text, written.dump()) << "not compact";

  const Json& profile = written["profiles"][kName];
  EXPECT_EQ(keys(profile),
            (std::vector<std::string>{"name", "type", "created", "lastUsed", "icon", "lastVersionId"}));
  EXPECT_EQ(profile["name"], kName);
  EXPECT_EQ(profile["type"], "custom");
  EXPECT_EQ(profile["icon"], get_icon_string());
  EXPECT_EQ(profile["lastVersionId"], "fabric-loader-0.16.9-1.8.9");
  EXPECT_TRUE(profile["created"].is_string());
  EXPECT_TRUE(profile["lastUsed"].is_string());

  // Without the new profile, the document is the original one member for member.
  EXPECT_EQ(keys(written["profiles"]).back(), kName);
  written["profiles"].erase(kName);
  EXPECT_EQ(written.dump(), Json::parse(kIndented).dump());
}

TEST(UpdateProfiles, SecondRunOnlySetsLastVersionId) {
  TempDir dir;
  const fs::path file = dir.path() / "launcher_profiles.json";
  write_file(file, kIndented);
  update(dir.path(), "fabric-loader-0.16.9-1.8.9");
  Json first = Json::parse(read_file(file));

  update(dir.path(), "fabric-loader-0.17.0-1.8.9");

  Json second = Json::parse(read_file(file));
  EXPECT_EQ(second["profiles"][kName]["lastVersionId"], "fabric-loader-0.17.0-1.8.9");
  // The expected document is the first result with one value changed. A second run that refreshed
  // "created", "lastUsed" or the icon would fail the comparison.
  first["profiles"][kName]["lastVersionId"] = "fabric-loader-0.17.0-1.8.9";
  EXPECT_EQ(second.dump(), first.dump());
}

TEST(UpdateProfiles, EditsAnExistingProfileInPlace) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::string n = kName;
  // A profile that already exists keeps its own name and icon, and gets no "type" or "created" if
  // it had none. Only lastVersionId is touched: replaced at its position, or added as the last
  // member.
  const Case cases[] = {
      {"replaces lastVersionId where it stands",
       R"({"profiles":{")" + n + R"(":{"lastVersionId":"old","name":"custom name","icon":"Dirt"}},"x":1})",
       R"({"profiles":{")" + n +
           R"(":{"lastVersionId":"new-id","name":"custom name","icon":"Dirt"}},"x":1})"},
      {"appends a missing lastVersionId", R"({"profiles":{")" + n + R"(":{"icon":"Dirt"},"other":{}}})",
       R"({"profiles":{")" + n + R"(":{"icon":"Dirt","lastVersionId":"new-id"},"other":{}}})"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.path() / "launcher_profiles.json", c.before);
    update(dir.path(), "new-id");
    EXPECT_EQ(read_file(dir.path() / "launcher_profiles.json"), c.after) << c.what;
  }
}

TEST(UpdateProfiles, AddsANewProfileUnderItsOwnKey) {
  struct Case {
    const char* what;
    std::string profiles;
    std::vector<std::string> keys_after;
  };
  // The key alone decides whether a profile exists. An entry whose "name" equals kName but whose
  // key is "abc" is left alone, and a new one is added after it.
  const Case cases[] = {
      {"empty profiles", "{}", {kName}},
      {"same name under another key is not matched",
       R"({"abc":{"name":"Veltane Gen2 Fabric 1.8.9","lastVersionId":"x"}})",
       {"abc", kName}},
      {"other loader of the same version",
       R"({"Veltane Gen2 Quilt 1.8.9":{}})",
       {"Veltane Gen2 Quilt 1.8.9", kName}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Json before = Json::parse(c.profiles);
    write_file(dir.path() / "launcher_profiles.json", R"({"profiles":)" + c.profiles + "}");
    update(dir.path());
    const Json after = Json::parse(read_file(dir.path() / "launcher_profiles.json"));
    EXPECT_EQ(keys(after["profiles"]), c.keys_after) << c.what;
    // Each profile that was there before must keep its whole value, not just its key.
    for (const auto& item : before.items()) EXPECT_EQ(after["profiles"][item.key()], item.value()) << c.what;
    EXPECT_EQ(after["profiles"][kName]["lastVersionId"], "fabric-loader-0.16.9-1.8.9") << c.what;
  }
}

TEST(UpdateProfiles, NameFollowsGenerationAndLoader) {
  TempDir dir;
  write_file(dir.path() / "launcher_profiles.json", R"({"profiles":{}})");
  // The name is built from the generation, the loader and the game version: 12, Quilt and b1.7.3
  // give "Veltane Gen12 Quilt b1.7.3". The profile id has no part in it.
  update_profiles(dir.path(), "quilt-id", game_version("b1.7.3"), services::LoaderType::Quilt, 12);
  const Json after = Json::parse(read_file(dir.path() / "launcher_profiles.json"));
  EXPECT_EQ(keys(after["profiles"]), std::vector<std::string>{"Veltane Gen12 Quilt b1.7.3"});
}

TEST(UpdateProfiles, FailuresLeaveTheFileExactlyAsItWas) {
  struct Case {
    std::string content;
    std::string message;
  };
  // Messages tell the stages apart: a byte that is not valid UTF-8 fails as a read error, broken
  // JSON as a parse error, and valid JSON of the wrong shape with a message on the shape. A
  // profile that is null counts as present, so it is refused and not replaced. With 600 nested
  // lists the message is still the parse error and not the one about "profiles", so the depth
  // limit acts during parsing and lies below that.
  const Case cases[] = {
      {R"({"profiles":{"Veltane Gen2 Fabric 1.8.9":"a string"}})",
       "Cannot update profile of name Veltane Gen2 Fabric 1.8.9 because it is not an object!"},
      {R"({"profiles":{"Veltane Gen2 Fabric 1.8.9":null}})",
       "Cannot update profile of name Veltane Gen2 Fabric 1.8.9 because it is not an object!"},
      {"{\"profiles\": {}", "Failed to parse launcher_profiles.json json"},
      {"", "Failed to parse launcher_profiles.json json"},
      {"{\"profiles\":{}} trailing", "Failed to parse launcher_profiles.json json"},
      {"{\"profiles\":{\"caf\xE9\":{}}}", "Failed to read launcher_profiles.json"},
      {"[]", "Invalid launcher_profiles.json file!"},
      {R"({"settings":{}})", "Invalid launcher_profiles.json file!"},
      {R"({"profiles":[]})", "\"profiles\" field must be an object"},
      {R"({"profiles":null})", "\"profiles\" field must be an object"},
      // Nested deeper than any reader should follow: an error, not a stack overflow.
      {R"({"profiles":{},"deep":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "Failed to parse launcher_profiles.json json"},
      {R"({"profiles":)" + std::string(600, '[') + std::string(600, ']') + "}",
       "Failed to parse launcher_profiles.json json"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / "launcher_profiles.json";
    write_file(file, c.content);
    EXPECT_EQ(error_of([&] { update(dir.path()); }), c.message) << c.content;
    EXPECT_EQ(read_file(file), c.content);
    // A default directory_iterator is the end, so the distance is the number of entries. One means
    // that no temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << c.content;
  }
}

TEST(UpdateProfiles, MissingFileIsReportedAndNothingIsCreated) {
  TempDir dir;
  // With neither file there, the message names the classic path, and the empty directory below
  // shows that no file was started.
  EXPECT_EQ(error_of([&] { update(dir.path()); }),
            "Could not find a launcher_profiles json! " + (dir.path() / "launcher_profiles.json").string() +
                " is missing: start the Minecraft launcher once (it creates that file), or pass -p false to install "
                "without a launcher profile.");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(UpdateProfiles, KeepsTheFilePermissions) {
  // A file replaced by a new one would get the mode of the new file. Under the common umask 022,
  // for example, 0660 would lose its group write bit and 0600 could become readable to others.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0644), fs::perms(0660)}) {
    TempDir dir;
    const fs::path file = dir.path() / "launcher_profiles.json";
    write_file(file, R"({"profiles":{}})");
    fs::permissions(file, mode);
    update(dir.path());
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// A launcher that rewrites the file between the installer's read and its replace: by a new file renamed
// over it, or in place. Once, the edit is made again on the launcher's version; every time, the
// installation gives up and leaves the launcher's last version.
TEST(UpdateProfiles, ALauncherWritingTheFileMeanwhileLosesNothing) {
  // A rename puts a different file under the name, while a write in place changes the same file.
  // The update has to notice both.
  enum class How { replaced, in_place };
  for (const How how : {How::replaced, How::in_place}) {
    // With 1 the second attempt goes through. With 2 that attempt is disturbed as well and must be
    // the last: a third would meet a launcher that has stopped writing, and would succeed.
    for (const int launcher_writes : {1, 2}) {
      SCOPED_TRACE(::testing::Message()
                   << (how == How::replaced ? "replaced" : "in place") << ", " << launcher_writes);
      TempDir dir;
      const fs::path file = dir.path() / "launcher_profiles.json";
      write_file(file, R"({"profiles":{"own":{"name":"Own"}}})");
      int writes = 0;
      std::string last_written;
      auto launcher = [&] {
        // Past its quota the launcher does nothing, so a further attempt finds the file unchanged.
        if (writes == launcher_writes) return;
        ++writes;
        // The number makes each version different. "new1" and "new2" give texts of equal length,
        // so the size alone would not reveal the second write.
        last_written = R"({"profiles":{"own":{"name":"Own"},"new)" + std::to_string(writes) + R"(":{}}})";
        if (how == How::replaced) {
          // The rename moves this file away, so it does not add to the entry count at the end.
          write_file(dir.path() / "launcher.tmp", last_written);
          fs::rename(dir.path() / "launcher.tmp", file);
        } else {
          write_file(file, last_written);
        }
      };

      const std::string error = error_of([&] {
        // The launcher goes in as the last argument and changes the counters here by reference, so
        // last_written holds its latest text once the call returns.
        update_profiles(dir.path(), "fabric-loader-0.16.9-1.8.9", game_version(),
                        services::LoaderType::Fabric, 2, launcher);
      });

      if (launcher_writes == 1) {
        EXPECT_EQ(error, "<no error>");
        const Json after = Json::parse(read_file(file));
        // "new1" stands before kName because the edit was repeated on the launcher's version.
        // Writing the first edit again would have lost "new1".
        EXPECT_EQ(keys(after["profiles"]), (std::vector<std::string>{"own", "new1", kName}));
      } else {
        EXPECT_NE(error.find("was changed by another program while the installer was updating it"),
                  std::string::npos)
            << error;
        // After giving up, the file must hold the launcher's second version byte for byte, without
        // the installer's profile.
        EXPECT_EQ(read_file(file), last_written);
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
  }
}

TEST(UpdateProfiles, ALinkedProfilesFileStaysALink) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  // The target has another name and directory than the link, so an update that works beside the
  // link cannot pass by chance.
  const fs::path target = dir.path() / "real" / "profiles.json";
  write_file(target, R"({"profiles":{}})");
  fs::create_directory(dir.path() / "game");
  fs::create_symlink(target, dir.path() / "game" / "launcher_profiles.json");

  update(dir.path() / "game");

  // Renaming a new file onto the link's own path would replace the link and leave the target with
  // its old content. The two checks rule out both.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "game" / "launcher_profiles.json"));
  EXPECT_TRUE(Json::parse(read_file(target))["profiles"].contains(kName));
}

}  // namespace
}  // namespace veltane::launcher_files
