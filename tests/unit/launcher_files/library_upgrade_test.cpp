// Library upgrade components: names split into artifact, uid and version; patches as valid JSON text.
#include <gtest/gtest.h>

#include "errors.hpp"
#include "launcher_files/library_upgrade.hpp"
#include "text/json_record.hpp"

namespace veltane::launcher_files {
namespace {

// Checks how a library name becomes a component and how the component becomes a patch.
// LibraryComponent::from_name splits the name into artifact, uid and version, and
// library_upgrade_patch writes these together with the library's own name and URL. Each NameCase
// holds a name and the three parts expected from it.
struct NameCase {
  const char* name;
  const char* artifact;
  const char* uid;
  const char* version;
};

class LibraryNames : public testing::TestWithParam<NameCase> {};

TEST_P(LibraryNames, SplitAtTheFirstAndLastColon) {
  const auto& c = GetParam();
  auto component = LibraryComponent::from_name(c.name);
  EXPECT_EQ(component.artifact, c.artifact);
  EXPECT_EQ(component.uid, c.uid);
  EXPECT_EQ(component.version, c.version);
}

// The group ends at the first colon and the version starts after the last, so a classifier ends up
// as the version and "lwjgl:3.3.1" as the artifact. In the uid the colons become dots. Empty parts
// are allowed: "a::" gives the uid "a.".
INSTANTIATE_TEST_SUITE_P(Cases, LibraryNames,
                         testing::Values(NameCase{"org.ow2.asm:asm:9.7", "asm", "org.ow2.asm.asm", "9.7"},
                                         NameCase{"com.google.guava:guava:21.0", "guava",
                                                  "com.google.guava.guava", "21.0"},
                                         NameCase{"org.lwjgl:lwjgl:3.3.1:natives-linux", "lwjgl:3.3.1",
                                                  "org.lwjgl.lwjgl.3.3.1", "natives-linux"},
                                         NameCase{"a::", "", "a.", ""}));

TEST(LibraryNames, FewerThanTwoColonsIsAnError) {
  // With a single colon the first and the last are the same, which leaves no artifact between
  // them.
  for (const char* name : {"", "guava", "com.google.guava:guava"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(LibraryComponent::from_name(name), InstallerError);
  }
}

TEST(LibraryUpgradePatch, OrdinaryNamesGiveTheLauncherLayout) {
  services::meta::ProfileJsonLibrary library{"org.ow2.asm:asm:9.7", "https://maven.example.test/releases/"};
  // Compared as text, so the spacing counts too, such as the missing space before "url".
  EXPECT_EQ(library_upgrade_patch(library, LibraryComponent::from_name(library.name)),
            R"({"formatVersion": 1, "libraries": [{"name": "org.ow2.asm:asm:9.7","url": )"
            R"("https://maven.example.test/releases/"}], "name": "asm", "type": "release", )"
            R"("uid": "org.ow2.asm.asm", "version": "9.7"})");
}

TEST(LibraryUpgradePatch, QuotesAndBackslashesStayInsideTheirStrings) {
  // The last colon is the one after "x", so the version is a space, a quote and y, and the
  // artifact holds the quotes and brackets before it.
  services::meta::ProfileJsonLibrary library{R"(evil"group:a\b:1"}], "x": "y)", "https://m.test/\"\\"};
  auto component = LibraryComponent::from_name(library.name);
  auto text = library_upgrade_patch(library, component);
  auto parsed = text::parse_json_strict(text);
  EXPECT_EQ(parsed["libraries"][0]["name"], library.name);
  EXPECT_EQ(parsed["libraries"][0]["url"], library.url);
  EXPECT_EQ(parsed["name"], component.artifact);
  EXPECT_EQ(parsed["uid"], component.uid);
  EXPECT_EQ(parsed["version"], component.version);
  // Six members are the whole layout. An "x" that broke out of the name would make a seventh.
  EXPECT_EQ(parsed.size(), 6U);
}

}  // namespace
}  // namespace veltane::launcher_files
