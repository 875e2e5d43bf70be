// The server launch archive: entry order, contents, settings, and replacing an older archive safely.
#include "install/launch_archive.hpp"

#include <gtest/gtest.h>

#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::install {
namespace {

using testing::parse_zip;
using testing::read_file;
using testing::TempDir;
using testing::ZipSourceEntry;

// Writes launch archives into temporary server directories and reads them back, as raw zip records
// for order and header fields and through ZipReader for contents. A built launcher jar is the
// source: its entries are copied except for the manifest, and the generated entries follow. With
// Wendle the launcher's main class starts the server and a JSON entry tells it what to run;
// without it the loader's class is named directly. Further tests cover replacing, failing and
// repeated writes.
constexpr std::string_view launcher_manifest_text =
    "Manifest-Version: 1.0\r\n"
    "Main-Class: net.veltanemc.server_launcher.ServerLauncher\r\n"
    "Multi-Release: true\r\n"
    "\r\n";

// Stands in for the launcher jar: a multi-release layout with jar-tool times and attributes.
std::string launcher_jar() {
  // The order matters, since the Fabric test compares records by index: directory, manifest,
  // class, then the class for Java 17.
  testing::ZipBuilder builder;
  builder.add({.name = "META-INF/", .content = "", .method = 0, .version_made_by = 0x0014, .time = 0x0001});
  builder.add(
      {.name = "META-INF/MANIFEST.MF", .content = std::string(launcher_manifest_text), .time = 0x0001});
  // The upper 16 bits of the external attributes hold the Unix mode, here a regular file with
  // permissions 644.
  builder.add({.name = "net/veltanemc/server_launcher/ServerLauncher.class",
               .content = std::string(2000, 'L'),
               .time = 0x0001,
               .external_attributes = 0100644u << 16});
  builder.add({.name = "META-INF/versions/17/net/veltanemc/server_launcher/ServerLauncher.class",
               .content = std::string(2000, '7'),
               .flags = 0x0008,
               .time = 0x0001});
  return builder.bytes();
}

std::vector<std::string> names_of(const std::vector<testing::ZipRecord>& records) {
  std::vector<std::string> names;
  for (const auto& record : records) names.push_back(record.name);
  return names;
}

// Complete inputs for a Fabric server with Wendle, which the failure tests then spoil. Class path
// entries are relative to the server directory, whereas the Wendle jar is given as a path below it
// and is made relative when written.
LaunchArchiveInputs fabric_with_wendle(const std::filesystem::path& dir, const std::string& launcher) {
  LaunchArchiveInputs inputs;
  inputs.loader_type = services::LoaderType::Fabric;
  inputs.game_version = "1.8.9";
  inputs.server_dir = dir;
  inputs.class_path = {"libraries/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar",
                       "libraries/net/veltanemc/wendle/0.3.0/wendle-0.3.0.jar"};
  inputs.wendle_jar = dir / "libraries/net/veltanemc/wendle/0.3.0/wendle-0.3.0.jar";
  inputs.launch_main_class = "net.fabricmc.loader.impl.launch.knot.KnotServer";
  inputs.loader_main_class = "net.fabricmc.loader.impl.launch.knot.KnotServer";
  inputs.jvm_args = {"-Dfabric.side=server", "--add-opens=java.base/java.lang=ALL-UNNAMED"};
  inputs.launcher_archive = launcher;
  return inputs;
}

TEST(LaunchArchive, FabricWithWendle) {
  TempDir dir;
  const std::string launcher = launcher_jar();
  write_launch_archive(fabric_with_wendle(dir.path(), launcher));

  // The file name follows from the loader type; the inputs do not contain it.
  const std::string archive = read_file(dir / "fabric-server-launch.jar");
  const auto records = parse_zip(archive);
  // The launcher's manifest is missing from its old second place and a newly composed one comes
  // after the arguments.
  EXPECT_EQ(names_of(records), (std::vector<std::string>{
                                   "META-INF/",
                                   "net/veltanemc/server_launcher/ServerLauncher.class",
                                   "META-INF/versions/17/net/veltanemc/server_launcher/ServerLauncher.class",
                                   "veltane-args.json",
                                   "META-INF/MANIFEST.MF",
                                   "fabric-server-launch.properties",
                               }));
  const archive::ZipReader reader(archive);
  // Compared as text, so the order of the members and the absence of spaces are part of the check.
  EXPECT_EQ(reader.read("veltane-args.json"),
            R"({"wendle_jar":"libraries/net/veltanemc/wendle/0.3.0/wendle-0.3.0.jar",)"
            R"("main_class":"net.fabricmc.loader.impl.launch.knot.KnotServer",)"
            R"("jvm_args":["-Dfabric.side=server","--add-opens=java.base/java.lang=ALL-UNNAMED"]})");
  // The first Class-Path line holds exactly 72 bytes before its line ending. The rest goes on a
  // line whose leading space belongs to the fold, so joining gives 0.16.9.jar; the space before
  // the second library is a real separator.
  EXPECT_EQ(reader.read("META-INF/MANIFEST.MF"),
            "Manifest-Version: 1.0\r\n"
            "Main-Class: net.veltanemc.server_launcher.ServerLauncher\r\n"
            "Multi-Release: true\r\n"
            "Class-Path: libraries/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.\r\n"
            " 16.9.jar libraries/net/veltanemc/wendle/0.3.0/wendle-0.3.0.jar\r\n"
            "Minecraft-Version: 1.8.9\r\r\n");
  EXPECT_EQ(reader.read("fabric-server-launch.properties"),
            "launch.mainClass=net.fabricmc.loader.impl.launch.knot.KnotServer\n");

  // Copied entries keep their stored form; new ones get the writer's fixed settings.
  const auto source = parse_zip(launcher);
  // The indices differ by one because the source manifest at index 1 was dropped. Equal compressed
  // bytes show that the entry was not unpacked and packed again.
  EXPECT_EQ(records[1].data, source[2].data);
  EXPECT_EQ(records[1].time, 0x0001);
  EXPECT_EQ(records[0].version_made_by, 0x0014);
  // Unlike the time, this flag is not carried over: the source entry sets it and the copy has it
  // cleared.
  EXPECT_EQ(records[2].flags & 0x0008, 0);
  // The first three records are copies, so the fixed settings apply from index 3 on.
  for (std::size_t i = 3; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].name);
    EXPECT_EQ(records[i].method, 8);
    // The DOS encoding of 1 January 1980, the earliest date it can hold; with time 0 the entry
    // does not depend on the clock.
    EXPECT_EQ(records[i].date, 0x0021);
    EXPECT_EQ(records[i].time, 0);
    EXPECT_EQ(records[i].external_attributes, 0100644u << 16);
    EXPECT_EQ(records[i].version_made_by, 0x032D);
  }
}

TEST(LaunchArchive, QuiltWithoutWendleHasOnlyTheClassesAndItsOwnManifest) {
  TempDir dir;
  const std::string launcher = launcher_jar();
  // The Wendle jar, the loader main class and the Java arguments stay unset, so neither the JSON
  // entry nor the Fabric properties are expected.
  LaunchArchiveInputs inputs;
  inputs.loader_type = services::LoaderType::Quilt;
  inputs.game_version = "1.8.9";
  inputs.server_dir = dir.path();
  inputs.class_path = {"libraries/org/quiltmc/quilt-loader/0.26.0/quilt-loader-0.26.0.jar"};
  inputs.launch_main_class = "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher";
  inputs.launcher_archive = launcher;
  write_launch_archive(inputs);

  EXPECT_FALSE(std::filesystem::exists(dir / "fabric-server-launch.jar"));
  const std::string archive = read_file(dir / "quilt-server-launch.jar");
  const auto names = names_of(parse_zip(archive));
  // The directory, the two class entries and the manifest.
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.back(), "META-INF/MANIFEST.MF");
  // The launcher's head is not used here: Multi-Release is gone and Main-Class is the Quilt class
  // itself.
  EXPECT_EQ(archive::ZipReader(archive).read("META-INF/MANIFEST.MF"),
            "Manifest-Version: 1.0\r\n"
            "Main-Class: org.quiltmc.loader.impl.launch.server.QuiltServerLauncher\r\n"
            "Class-Path: libraries/org/quiltmc/quilt-loader/0.26.0/quilt-loader-0.26.\r\n"
            " 0.jar\r\n"
            "Minecraft-Version: 1.8.9\r\r\n");
}

// The member stays as an empty array, so a reader of the JSON finds it whether or not there are
// arguments.
TEST(LaunchArchive, AnEmptyJvmArgumentListIsStillWritten) {
  EXPECT_EQ(launch_arguments_json("libraries/w.jar", "a.B", {}),
            R"({"wendle_jar":"libraries/w.jar","main_class":"a.B","jvm_args":[]})");
}

TEST(LaunchArchive, ReplacesAnOlderArchiveAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string launcher = launcher_jar();
  // This is no zip archive, so the writer must succeed without being able to read what it
  // replaces.
  testing::write_file(dir / "fabric-server-launch.jar", "an old archive, quite unlike a new one");
  auto inputs = fabric_with_wendle(dir.path(), launcher);
  write_launch_archive(inputs);
  const std::string first = read_file(dir / "fabric-server-launch.jar");
  write_launch_archive(inputs);
  EXPECT_EQ(read_file(dir / "fabric-server-launch.jar"), first) << "rewritten, not appended to";
  // Counts the directory's entries: one means that the archive is there and nothing else was left
  // beside it.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
      1);
}

TEST(LaunchArchive, AFailureLeavesThePreviousArchiveAsItWas) {
  TempDir dir;
  const std::string launcher = launcher_jar();
  testing::write_file(dir / "fabric-server-launch.jar", "previous");
  struct Case {
    std::string name;
    // Needs std::function, because one of the lambdas captures a local variable and so has no
    // function pointer form.
    std::function<void(LaunchArchiveInputs&)> spoil;
  };
  const std::string not_an_archive = "not an archive";
  const Case cases[] = {
      {"a library outside the server directory",
       [](auto& in) { in.class_path.push_back("../elsewhere/a.jar"); }},
      {"Wendle outside the server directory", [](auto& in) { in.wendle_jar = "/elsewhere/wendle.jar"; }},
      {"a launcher that is not an archive", [&](auto& in) { in.launcher_archive = not_an_archive; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one spoilt field does not carry over into the next.
    auto inputs = fabric_with_wendle(dir.path(), launcher);
    c.spoil(inputs);
    EXPECT_THROW(write_launch_archive(inputs), InstallerError);
    // The old content must survive whichever input is refused, be it a path or the launcher, and
    // the directory must still hold a single entry.
    EXPECT_EQ(read_file(dir / "fabric-server-launch.jar"), "previous");
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);
  }
}

TEST(LaunchArchive, TheSameInputsGiveTheSameBytes) {
  TempDir first;
  TempDir second;
  const std::string launcher = launcher_jar();
  write_launch_archive(fabric_with_wendle(first.path(), launcher));
  // The Wendle jar path differs between the two inputs, as it lies below different directories,
  // but it is stored relative and comes out the same.
  write_launch_archive(fabric_with_wendle(second.path(), launcher));
  // The server directory is not recorded, so both archives match.
  EXPECT_EQ(read_file(first / "fabric-server-launch.jar"), read_file(second / "fabric-server-launch.jar"));
}

TEST(LaunchArchive, NeverHoldsTwoManifests) {
  TempDir dir;
  testing::ZipBuilder builder;
  // The doubled slash makes this a different entry name, yet it still counts as the manifest and
  // must not be copied.
  builder.add({.name = "META-INF//MANIFEST.MF", .content = std::string(launcher_manifest_text)});
  builder.add({.name = "a.class", .content = "a"});
  const std::string launcher = builder.bytes();
  LaunchArchiveInputs inputs;
  inputs.loader_type = services::LoaderType::Quilt;
  inputs.server_dir = dir.path();
  inputs.launch_main_class = "a.B";
  inputs.launcher_archive = launcher;
  write_launch_archive(inputs);
  // Had names been compared byte by byte, the list would hold three entries, two of them
  // manifests.
  EXPECT_EQ(names_of(parse_zip(read_file(dir / "quilt-server-launch.jar"))),
            (std::vector<std::string>{"a.class", "META-INF/MANIFEST.MF"}));
}

}  // namespace
}  // namespace veltane::install
