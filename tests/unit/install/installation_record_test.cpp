// The installation record: written into the launch manifest, read back, compared with a request.
#include "install/installation_record.hpp"

#include <gtest/gtest.h>

#include "archive/jar_manifest.hpp"
#include "support/temp_dir.hpp"

namespace veltane::install {
namespace {

using testing::TempDir;

// Sends a record through the launch manifest and back, then checks how an installed record is
// compared with a requested one and how an archive file is recognised. The tests start from this
// Fabric record and alter single fields. manifest_with turns a record into manifest text by way of
// record_attributes and compose_launch_manifest, and read_installed_server must recover both the
// record and the class path from it. A record is read whole or not at all, while the class path is
// still returned without one.
InstallationRecord fabric_record() {
  return {.game_version = "1.8.9",
          .loader_type = services::LoaderType::Fabric,
          .loader_version = "0.16.9",
          .generation = 2,
          .wendle = true,
          .wendle_version = "1.2.0"};
}

// Composes the manifest as text, without an archive around it. With a launcher head, that manifest
// already names a main class of its own and a further attribute, so reading is also tested on a
// main section that did not start empty.
std::string manifest_with(const InstallationRecord& record, const std::vector<std::string>& class_path,
                          bool with_launcher_head) {
  archive::LaunchManifestInputs inputs;
  if (with_launcher_head) {
    inputs.launcher_manifest =
        "Manifest-Version: 1.0\r\nMain-Class: a.Launcher\r\nMulti-Release: true\r\n\r\n";
  }
  inputs.main_class = "a.Main";
  inputs.class_path = class_path;
  inputs.extra_attributes = record_attributes(record);
  inputs.game_version = record.game_version;
  return archive::compose_launch_manifest(inputs);
}

TEST(InstallationRecord, ReadsBackWhatTheManifestRecords) {
  InstallationRecord quilt = fabric_record();
  quilt.loader_type = services::LoaderType::Quilt;
  quilt.wendle = false;
  // Without Wendle there is no version either, and the optional must come back empty rather than
  // as an empty string.
  quilt.wendle_version.reset();
  InstallationRecord long_version = fabric_record();
  long_version.loader_version = std::string(90, '7') + "+build.1";  // folded over two lines
  // The second path has 96 characters and so passes the 72-byte limit of a manifest line as well.
  // The reader has to join folded lines before it splits the class path at spaces.
  const std::vector<std::string> class_path{"libraries/a/b/1/b-1.jar",
                                            "libraries/" + std::string(80, 'c') + "/c.jar"};
  for (const auto& record : {fabric_record(), quilt, long_version}) {
    for (const bool head : {false, true}) {
      const std::string manifest = manifest_with(record, class_path, head);
      // The written attributes keep their place: the game version line still closes the main section.
      EXPECT_TRUE(manifest.ends_with("Minecraft-Version: 1.8.9\r\r\n")) << manifest;
      const InstalledServer installed = read_installed_server(manifest);
      // Stops the test when no record was read, because the lines below dereference the optional.
      ASSERT_TRUE(installed.record) << manifest;
      EXPECT_EQ(installed.record->game_version, record.game_version);
      EXPECT_EQ(installed.record->loader_type, record.loader_type);
      EXPECT_EQ(installed.record->loader_version, record.loader_version);
      EXPECT_EQ(installed.record->generation, record.generation);
      EXPECT_EQ(installed.record->wendle, record.wendle);
      EXPECT_EQ(installed.record->wendle_version, record.wendle_version);
      EXPECT_EQ(installed.class_path, class_path);
    }
  }
}

// Takes a complete manifest and spoils one attribute at a time. A missing attribute, an unknown
// loader, a negative generation or a flag other than the known words discards the record as a
// whole.
TEST(InstallationRecord, AManifestWithoutACompleteRecordHasNone) {
  const std::string full = manifest_with(fabric_record(), {"libraries/x.jar"}, false);
  // The argument includes the line ending, so the line disappears completely and leaves no blank
  // line, which would end the main section early. If the line is not there, the expectation names
  // it before erase throws.
  const auto without = [&full](std::string_view line) {
    std::string manifest = full;
    const auto at = manifest.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    manifest.erase(at, line.size());
    return manifest;
  };
  // Swaps the first occurrence of the text. A text that is not found makes replace throw, so a
  // renamed attribute cannot turn the case into a test of the unspoilt manifest.
  const auto replaced = [&full](std::string_view line, std::string_view by) {
    std::string manifest = full;
    manifest.replace(manifest.find(line), line.size(), by);
    return manifest;
  };
  const std::string written_before_records =
      "Manifest-Version: 1.0\r\nMain-Class: a.Main\r\nClass-Path: libraries/x.jar\r\nMinecraft-Version: "
      "1.8.9\r\r\n";
  for (const std::string& manifest :
       {written_before_records, without("Veltane-Loader: fabric\r\n"), without("Veltane-Generation: 2\r\n"),
        without("Veltane-Wendle: true\r\n"), replaced("Veltane-Loader: fabric", "Veltane-Loader: forge"),
        replaced("Veltane-Generation: 2", "Veltane-Generation: -2"),
        replaced("Veltane-Wendle: true", "Veltane-Wendle: yes")}) {
    const InstalledServer installed = read_installed_server(manifest);
    EXPECT_FALSE(installed.record) << manifest;
    // The class path does not depend on the record, so the libraries of such an installation are
    // still known.
    EXPECT_EQ(installed.class_path, std::vector<std::string>{"libraries/x.jar"}) << manifest;
  }
}

TEST(InstallationRecord, TheReasonNamesWhatDiffers) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(InstallationRecord&);
    const char* reason;
  };
  // An empty reason means that nothing relevant differs, and a newer Wendle version alone counts
  // as that. Otherwise the sentence gives the installed loader and version, and adds generation,
  // Wendle or game version where those differ. The part after the semicolon repeats the loader
  // just when its kind or version changes.
  const Case cases[] = {
      {"same", [](InstallationRecord&) {}, ""},
      {"newer Wendle only", [](InstallationRecord& r) { r.wendle_version = "1.3.0"; }, ""},
      {"loader version", [](InstallationRecord& r) { r.loader_version = "0.16.10"; },
       "The installed server is Fabric 0.16.9; installing Fabric 0.16.10."},
      {"loader", [](InstallationRecord& r) { r.loader_type = services::LoaderType::Quilt; },
       "The installed server is Fabric 0.16.9; installing Quilt 0.16.9."},
      {"Wendle", [](InstallationRecord& r) { r.wendle = false; },
       "The installed server is Fabric 0.16.9 with Wendle; installing without Wendle."},
      {"generation", [](InstallationRecord& r) { r.generation = 3; },
       "The installed server is Fabric 0.16.9 in generation 2; installing in generation 3."},
      {"game version", [](InstallationRecord& r) { r.game_version = "1.12.2"; },
       "The installed server is Fabric 0.16.9 for Minecraft 1.8.9; installing for Minecraft 1.12.2."},
      {"several",
       [](InstallationRecord& r) {
         r.loader_version = "0.17.0-beta.2";
         r.generation = 1;
         r.wendle = false;
       },
       "The installed server is Fabric 0.16.9 in generation 2 with Wendle; installing Fabric 0.17.0-beta.2 "
       "in "
       "generation 1 without Wendle."},
  };
  for (const Case& c : cases) {
    // The change is applied to the request alone; the installed side is the unaltered record in
    // each row.
    InstallationRecord requested = fabric_record();
    c.change(requested);
    EXPECT_EQ(reinstall_reason(fabric_record(), requested), c.reason) << c.what;
  }
}

// Four leading bytes decide: the signature of a first entry, or that of the end record with which
// an archive without entries begins. A file shorter than that, such as the two bytes PK, is no
// archive.
TEST(InstallationRecord, OnlyARegularFileThatBeginsAsAZipArchiveIsOne) {
  TempDir dir;
  const struct {
    const char* name;
    std::string content;
    bool archive;
  } files[] = {
      {"empty.jar", "", false},
      {"short.jar", "PK", false},
      {"text.jar", "Minecraft-Version: 1.8.9\n", false},
      {"entries.jar", std::string("PK\x03\x04", 4) + "rest", true},
      {"no-entries.jar", std::string("PK\x05\x06", 4) + std::string(18, '\0'), true},
  };
  for (const auto& file : files) {
    testing::write_file(dir / file.name, file.content);
    EXPECT_EQ(is_archive_file(dir / file.name), file.archive) << file.name;
  }
  EXPECT_FALSE(is_archive_file(dir / "missing.jar"));
  // The name ends in .jar but it is a directory, which must give false and not an error.
  std::filesystem::create_directory(dir / "folder.jar");
  EXPECT_FALSE(is_archive_file(dir / "folder.jar"));
}

}  // namespace
}  // namespace veltane::install
