// JAR manifests: attribute reading, line folding and the launch archive's manifest text.
#include "archive/jar_manifest.hpp"

#include <gtest/gtest.h>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "support/error_of.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8.hpp"

namespace veltane::archive {
namespace {

using testing::TempDir;
using veltane::testing::error_of;

std::string repeat(char c, std::size_t count) {
  return std::string(count, c);
}

// The limit counts bytes without the line end. A fold is CR LF and one space, and a second space
// is added when the line before it ends in a space.
TEST(WrapManifestLine, FoldsAfterSeventyTwoBytes) {
  struct Case {
    std::string name;
    std::string line;
    std::string wrapped;
  };
  const std::string a71 = repeat('a', 71);
  const std::string a72 = repeat('a', 72);
  const std::string e = "\xC3\xA9";         // é, two bytes
  const std::string euro = "\xE2\x82\xAC";  // €, three bytes
  // With 71 letters, a two-byte character would reach 73 bytes, so it moves to the next line
  // whole. A line of exactly 72 bytes is still followed by a fold, which leaves a continuation
  // holding just its marker. Continuations take 71 bytes of content, since the marker counts
  // towards the 72.
  const Case cases[] = {
      {"empty", "", ""},
      {"71 characters stay as they are", a71, a71},
      {"72 characters end in an empty continuation", a72, a72 + "\r\n "},
      {"73 characters", a72 + "b", a72 + "\r\n b"},
      {"a space as 72nd character is repeated", a71 + " b", a71 + " \r\n  b"},
      {"a space as 73rd character is not", a72 + " b", a72 + "\r\n  b"},
      {"continuation lines hold 71 more", a72 + repeat('b', 71) + "c",
       a72 + "\r\n " + repeat('b', 71) + "\r\n c"},
      {"a two-byte character that does not fit moves on", a71 + e, a71 + "\r\n " + e},
      {"a two-byte character that ends the line exactly", repeat('a', 70) + e + "z",
       repeat('a', 70) + e + "\r\n z"},
      {"a three-byte character two bytes short", repeat('a', 70) + euro, repeat('a', 70) + "\r\n " + euro},
      {"a space before a character that does not fit", repeat('a', 70) + " " + e,
       repeat('a', 70) + " \r\n  " + e},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_manifest_line(c.line), c.wrapped) << c.name;
  }
}

TEST(WrapManifestLine, LongNonAsciiLinesStayWithinTheLimitAndUnfoldToTheInput) {
  std::string line = "Class-Path: ";
  // Each round adds 32 bytes with characters of one to four bytes, while a continuation takes at
  // most 71, so the folds fall at shifting places within the pattern.
  for (int i = 0; i < 60; ++i)
    line += "libraries/\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA9t\xC3\xA9-\xF0\x9F\x99\x82.jar/";
  const std::string wrapped = wrap_manifest_line(line);
  std::string unfolded;
  std::size_t start = 0;
  for (;;) {
    const auto end = wrapped.find("\r\n", start);
    const std::string physical =
        wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start);
    EXPECT_LE(physical.size(), 72u);
    EXPECT_TRUE(text::is_valid_utf8(physical)) << "a character was split: " << physical;
    // Dropping one byte is enough here: the line's one space follows "Class-Path:", far from a
    // fold, so the two-space marker does not occur.
    unfolded += start == 0 ? physical : physical.substr(1);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  EXPECT_EQ(unfolded, line);
}

// The lookup works on single lines: the name must start the line in exact case and be followed by
// a colon and a space. The value is then trimmed, which also removes any CR before the LF.
// Continuations are not unfolded, so a folded value comes back cut at the fold.
TEST(FindManifestAttribute, FollowsTheLineRules) {
  struct Case {
    std::string name;
    std::string manifest;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"plain", "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
      {"spaces around the value", "Main-Class:  a.B  \r\n", "a.B"},
      {"lower-case name", "main-class: a.B\r\n", std::nullopt},
      {"no space after the colon", "Main-Class:a.B\r\n", std::nullopt},
      {"LF line ends", "Manifest-Version: 1.0\nMain-Class: a.B\n", "a.B"},
      {"CR CR LF", "Main-Class: a.B\r\r\n", "a.B"},
      {"last line without line end", "Main-Class: a.B", "a.B"},
      {"the first line wins", "Main-Class: first\r\nMain-Class: second\r\n", "first"},
      {"per-entry sections count", "Manifest-Version: 1.0\r\n\r\nName: x/\r\nMain-Class: a.B\r\n", "a.B"},
      {"continuations are not joined", "Main-Class: a.very.lo\r\n ng.Name\r\n", "a.very.lo"},
      {"name inside another line", "X-Main-Class: a.B\r\n", std::nullopt},
      {"empty value", "Main-Class: \r\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_manifest_attribute(c.manifest, "Main-Class").value_or("<none>"),
              c.value.value_or("<none>"))
        << c.name;
  }
  // CR CR LF is the line end that the composed launch manifest puts after this attribute.
  EXPECT_EQ(find_manifest_attribute("Minecraft-Version: 1.8.9\r\r\n", "Minecraft-Version"), "1.8.9");
}

// Makes a jar holding just a manifest. finish() runs before the path is returned, so the archive
// is complete for the reader; the file lives only as long as the caller's `dir`.
std::filesystem::path write_jar(const TempDir& dir, std::string_view manifest) {
  const auto path = dir / "loader.jar";
  ZipWriter writer(path);
  writer.create_dir("META-INF");
  writer.write_file("META-INF/MANIFEST.MF", manifest);
  writer.finish();
  return path;
}

// The same jar goes through both entry points, by path and by bytes, and must give the same
// trimmed value.
TEST(ReadJarManifestAttribute, ReadsFromAJarFile) {
  TempDir dir;
  const auto jar = write_jar(dir, "Manifest-Version: 1.0\r\nMain-Class:  net.fabricmc.loader.Main  \r\n\r\n");
  EXPECT_EQ(read_jar_manifest_attribute(jar, "Main-Class"), "net.fabricmc.loader.Main");
  EXPECT_EQ(read_jar_manifest_attribute_from_bytes(testing::read_file(jar), "Main-Class"),
            "net.fabricmc.loader.Main");
}

// The jar does hold "main-class", so this also shows that the exact-case rule applies when reading
// from a jar.
TEST(ReadJarManifestAttribute, AMissingAttributeGivesTheCatalogueMessage) {
  TempDir dir;
  const auto jar = write_jar(dir, "Manifest-Version: 1.0\r\nmain-class: a.B\r\n\r\n");
  EXPECT_EQ(error_of([&] { read_jar_manifest_attribute(jar, "Main-Class"); }),
            "Couldn't find 'Main-Class' attribute in jar manifest!");
}

TEST(ReadJarManifestAttribute, FailuresOfTheFileAndTheArchive) {
  TempDir dir;
  EXPECT_EQ(error_of([&] { read_jar_manifest_attribute(dir / "missing.jar", "Main-Class"); }),
            (dir / "missing.jar").string() + ": No such file or directory (os error 2)");

  testing::write_file(dir / "text.jar", "this is not a ZIP archive");
  // Only the presence of some error is checked here, not its wording.
  EXPECT_NE(error_of([&] { read_jar_manifest_attribute(dir / "text.jar", "Main-Class"); }), "<no error>");

  {
    // The inner block destroys the writer before the archive is opened for reading.
    ZipWriter writer(dir / "no-manifest.jar");
    writer.write_file("a.class", "x");
    writer.finish();
  }
  // The error has to name the absent entry, not the attribute that was asked for.
  const std::string no_manifest =
      error_of([&] { read_jar_manifest_attribute(dir / "no-manifest.jar", "A"); });
  EXPECT_NE(no_manifest.find("META-INF/MANIFEST.MF"), std::string::npos) << no_manifest;

  // The byte 0xFF occurs nowhere in valid UTF-8, so the manifest cannot be read as text even
  // though the attribute's line is there.
  const auto bad_text = write_jar(dir, "Main-Class: a.B\xFF\r\n");
  EXPECT_NE(error_of([&] { read_jar_manifest_attribute(bad_text, "Main-Class"); }).find("UTF-8"),
            std::string::npos);
}

TEST(ComposeLaunchManifest, WithoutWendleStartsWithItsOwnHead) {
  LaunchManifestInputs inputs;
  inputs.main_class = "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher";
  const std::vector<std::string> class_path = {"libraries/org/ow2/asm/asm/9.7/asm-9.7.jar",
                                               "libraries/a/b/1/b-1.jar"};
  inputs.class_path = class_path;
  inputs.game_version = "1.8.9";
  // The class path line shows the fold at work: 12 bytes of "Class-Path: ", 41 for the first path,
  // a space and 18 more reach 72 after "b-", so "1.jar" goes to the continuation.
  EXPECT_EQ(compose_launch_manifest(inputs),
            "Manifest-Version: 1.0\r\n"
            "Main-Class: org.quiltmc.loader.impl.launch.server.QuiltServerLauncher\r\n"
            "Class-Path: libraries/org/ow2/asm/asm/9.7/asm-9.7.jar libraries/a/b/1/b-\r\n"
            " 1.jar\r\n"
            "Minecraft-Version: 1.8.9\r\r\n");
}

TEST(ComposeLaunchManifest, WithWendleContinuesTheLaunchersMainSection) {
  LaunchManifestInputs inputs;
  // The blank line at the end closes the main section. It must be dropped before anything is
  // added, or Class-Path and Minecraft-Version would fall outside that section.
  inputs.launcher_manifest =
      "Manifest-Version: 1.0\r\n"
      "Main-Class: net.veltanemc.server_launcher.ServerLauncher\r\n"
      "Multi-Release: true\r\n"
      "\r\n";
  // This class does not appear in the expected text: the launcher's own Main-Class stays the one
  // that is started.
  inputs.main_class = "net.fabricmc.loader.launch.server.FabricServerLauncher";
  const std::vector<std::string> class_path = {"libraries/net/veltanemc/wendle/wendle-0.3.jar"};
  inputs.class_path = class_path;
  inputs.game_version = "b1.7.3";
  EXPECT_EQ(compose_launch_manifest(inputs),
            "Manifest-Version: 1.0\r\n"
            "Main-Class: net.veltanemc.server_launcher.ServerLauncher\r\n"
            "Multi-Release: true\r\n"
            "Class-Path: libraries/net/veltanemc/wendle/wendle-0.3.jar\r\n"
            "Minecraft-Version: b1.7.3\r\r\n");
}

// With no paths, the space after the colon would be trailing whitespace, which is trimmed. A
// lookup of "Class-Path" in this text finds nothing, since it wants a colon and a space.
TEST(ComposeLaunchManifest, AnEmptyClassPathHasNoSpaceAfterTheColon) {
  LaunchManifestInputs inputs;
  inputs.main_class = "a.B";
  inputs.game_version = "1.8.9";
  EXPECT_EQ(compose_launch_manifest(inputs),
            "Manifest-Version: 1.0\r\nMain-Class: a.B\r\nClass-Path:\r\nMinecraft-Version: 1.8.9\r\r\n");
}

// Such a path is dropped without an error and the rest are kept, unlike a path outside the server
// directory, which fails the whole call.
TEST(ComposeLaunchManifest, LeavesOutPathsThatAreNotUtf8) {
  LaunchManifestInputs inputs;
  inputs.main_class = "a.B";
  const std::vector<std::string> class_path = {"libraries/bad\xFF.jar", "libraries/good.jar"};
  inputs.class_path = class_path;
  inputs.game_version = "1.8.9";
  EXPECT_NE(compose_launch_manifest(inputs).find("Class-Path: libraries/good.jar\r\n"), std::string::npos);
}

TEST(ComposeLaunchManifest, AFileOutsideTheServerDirectoryFails) {
  // Covers absolute paths, a leading "..", and a ".." that climbs out after first going down:
  // "libraries/../../a.jar" ends one level above the root. Backslashes count as separators too, so
  // the same forms are refused when written with them. One bad path is enough, even next to a good
  // one.
  for (const char* outside : {"/srv/mcx/libraries/a.jar", "../a.jar", "libraries/../../a.jar", "\\a.jar",
                              "libraries\\..\\..\\a.jar"}) {
    LaunchManifestInputs inputs;
    inputs.main_class = "a.B";
    const std::vector<std::string> class_path = {"libraries/good.jar", outside};
    inputs.class_path = class_path;
    inputs.game_version = "1.8.9";
    EXPECT_THROW(compose_launch_manifest(inputs), InstallerError) << outside;
  }
}

// Written in pieces, the manifest is the same bytes as folded whole: the line breaks fall at the same
// places, whitespace that ends the class path is dropped, and a long class path flows across pieces.
TEST(ComposeLaunchManifest, PiecesMakeTheSameBytesAsTheWholeLine) {
  std::vector<std::string> class_path;
  // The logical line built by hand, each path followed by one space. It is folded in one go below
  // and compared with the pieces.
  std::string joined = "Class-Path: ";
  for (int i = 0; i < 5000; ++i) {
    // Every third path contains a space, which goes into the line as it is, without escaping.
    class_path.push_back("libraries/n\u00e9t/lib-" + std::to_string(i) + (i % 3 == 0 ? "/x y.jar" : ".jar"));
    joined += class_path.back() + " ";
  }
  // The tab and space belong to the path itself, and the empty path after it adds one more
  // separator. Everything after ".jar" is therefore trailing whitespace that must go, although it
  // comes from several elements.
  class_path.push_back("trailing-space.jar \t ");
  class_path.push_back("");
  joined += "trailing-space.jar \t   ";
  LaunchManifestInputs inputs;
  inputs.main_class = "a.B";
  inputs.class_path = class_path;
  inputs.game_version = "1.8.9";
  std::vector<std::string> pieces;
  // Each piece is copied into a string, so the comparison does not depend on how long the view
  // stays valid.
  write_launch_manifest(inputs, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  // Guards the test itself: if everything came in one or two pieces, folds across piece borders
  // would not be exercised.
  EXPECT_GT(pieces.size(), 2u);
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  EXPECT_EQ(whole, "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n" +
                       wrap_manifest_line(joined.substr(0, joined.find_last_not_of(" \t") + 1)) +
                       "\r\nMinecraft-Version: 1.8.9\r\r\n");
  EXPECT_EQ(whole, compose_launch_manifest(inputs));
}

// Closes the loop between writer and lookup: the extra CR after the version must be trimmed again,
// or the version would read back with a CR at its end.
TEST(ComposeLaunchManifest, TheWrittenManifestReadsBack) {
  LaunchManifestInputs inputs;
  inputs.main_class = "a.B";
  inputs.game_version = "1.20.1-rc1";
  const std::string manifest = compose_launch_manifest(inputs);
  EXPECT_EQ(find_manifest_attribute(manifest, "Minecraft-Version"), "1.20.1-rc1");
  EXPECT_EQ(find_manifest_attribute(manifest, "Main-Class"), "a.B");
}

}  // namespace
}  // namespace veltane::archive
