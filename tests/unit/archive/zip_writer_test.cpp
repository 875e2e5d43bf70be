// The ZIP form of the output writer: every entry setting read back from the archive's own bytes.
#include <gtest/gtest.h>

#include "archive/writer.hpp"
#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::archive {
namespace {

using testing::parse_zip;
using testing::read_file;
using testing::TempDir;

// The Unix mode sits in the upper 16 bits: 040755 is 0x41ED, so the whole value is 0x41ED0000. The
// lower half, which holds DOS attributes, stays zero.
constexpr std::uint32_t directory_attributes = 040755u << 16;
// Octal 0100000 marks a regular file and 0644 its permissions, giving 0x81A40000.
constexpr std::uint32_t file_attributes = 0100644u << 16;

// The last digit cycles through 0 to 6 over 400 lines. The text is repetitive enough to compress
// well, yet varied enough for compression levels to give different output, which the level check
// depends on.
std::string repetitive_text() {
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "{\"name\": \"org.lwjgl.lwjgl:lwjgl:2.9." + std::to_string(i % 7) + "\"},\n";
  return text;
}

// An instance-like archive, the same each time it is called.
std::string write_sample(const std::filesystem::path& file) {
  // The order of the calls fixes the order of the records, and the tests below index them by it: 0
  // is the directory, 1 the JSON text, 2 the configuration, 3 the empty file.
  ZipWriter writer(file);
  writer.create_dir("patches");
  writer.write_file("patches/net.minecraft.json", repetitive_text());
  writer.write_file("instance.cfg", "InstanceType=OneSix\n");
  writer.write_file("empty.txt", "");
  // The writer is still alive when the file is read on the next line, so finish() itself has to
  // leave the complete archive on disk; the destructor would run too late.
  writer.finish();
  return read_file(file);
}

TEST(ZipWriter, EveryEntryCarriesTheFixedSettings) {
  TempDir dir;
  const auto records = parse_zip(write_sample(dir / "a.zip"));
  // An assertion and not an expectation, because the indexing below would run past the end of a
  // shorter list.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].name, "patches/");
  EXPECT_EQ(records[1].name, "patches/net.minecraft.json");
  EXPECT_EQ(records[2].name, "instance.cfg");
  EXPECT_EQ(records[3].name, "empty.txt");
  for (const auto& record : records) {
    SCOPED_TRACE(record.name);
    const bool is_directory = record.name.back() == '/';
    // High byte 3 is Unix, and low byte 0x2D is 45, format version 4.5.
    EXPECT_EQ(record.version_made_by, 0x032D);
    EXPECT_EQ(record.flags, 0);
    EXPECT_EQ(record.local_flags, 0);
    // The empty file is expected to use method 8 as well: the choice depends on the entry being a
    // directory, not on its size.
    EXPECT_EQ(record.method, is_directory ? 0 : 8);
    EXPECT_EQ(record.local_method, record.method);
    EXPECT_EQ(record.time, 0);
    // A DOS date packs the years since 1980, the month and the day. 0x0021 is 1 << 5 plus 1, so 1
    // January 1980, a fixed date that keeps the clock out of the output.
    EXPECT_EQ(record.date, 0x0021);
    EXPECT_EQ(record.local_time, 0);
    EXPECT_EQ(record.local_date, 0x0021);
    EXPECT_EQ(record.external_attributes, is_directory ? directory_attributes : file_attributes);
    EXPECT_EQ(record.internal_attributes, 0) << "no text attribute";
    EXPECT_EQ(record.extra, "");
    EXPECT_EQ(record.local_extra, "");
    EXPECT_EQ(record.comment, "");
    EXPECT_EQ(record.local_name, record.name);
    // With flags at zero no descriptor follows the data, so the local header must already hold the
    // final checksum and sizes.
    EXPECT_EQ(record.local_crc, record.crc) << "sizes and checksum in the local header, no data descriptor";
    EXPECT_EQ(record.local_compressed_size, record.compressed_size);
    EXPECT_EQ(record.local_size, record.size);
  }
  EXPECT_EQ(records[0].size, 0u);
  EXPECT_EQ(records[0].compressed_size, 0u);
}

TEST(ZipWriter, FilesAreDeflatedAtLevelSixAndReadBack) {
  TempDir dir;
  const std::string text = repetitive_text();
  const auto records = parse_zip(write_sample(dir / "a.zip"));
  const auto& record = records[1];
  // Guard: the sample must tell level 6 from other levels, or the next check proves nothing.
  ASSERT_NE(testing::deflate_raw_for_test(text, 6), testing::deflate_raw_for_test(text, 1));
  // Comparing compressed bytes pins the level, which a mere round trip could not do, since data of
  // any level inflates to the same text.
  EXPECT_EQ(record.data, testing::deflate_raw_for_test(text, 6));
  EXPECT_EQ(testing::inflate_raw_for_test(record.data, record.size), text);
  EXPECT_EQ(record.crc,
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));

  const std::string archive = read_file(dir / "a.zip");
  // The records above come from the test's own parser. This second pass shows that ZipReader
  // accepts what ZipWriter produces, including a deflated entry with no content.
  const ZipReader reader(archive);
  EXPECT_EQ(reader.read("patches/net.minecraft.json"), text);
  EXPECT_EQ(reader.read("instance.cfg"), "InstanceType=OneSix\n");
  EXPECT_EQ(reader.read("empty.txt"), "");
}

TEST(ZipWriter, TheSameInputsGiveTheSameBytes) {
  TempDir dir;
  const std::string first = write_sample(dir / "first.zip");
  const std::string second = write_sample(dir / "second.zip");
  // Two empty results would compare equal, so the sample must first be shown to contain something.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST(ZipWriter, DirectoryNamesEndInExactlyOneSeparator) {
  struct Case {
    std::string path;
    std::string name;
  };
  // A separator is added only where none is present. A trailing backslash counts as one and is
  // kept as written, neither converted nor followed by a slash.
  const Case cases[] = {
      {"patches", "patches/"},
      {"patches/", "patches/"},
      {"a/b", "a/b/"},
      {"windows\\", "windows\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case gets its own folder, so no archive from an earlier case can be read by mistake.
    TempDir dir;
    ZipWriter writer(dir / "a.zip");
    writer.create_dir(c.path);
    writer.finish();
    const auto records = parse_zip(read_file(dir / "a.zip"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, c.name);
    EXPECT_EQ(records[0].external_attributes, directory_attributes);
  }
}

TEST(ZipWriter, OnlyNonAsciiNamesSetTheLanguageEncodingFlag) {
  TempDir dir;
  ZipWriter writer(dir / "a.zip");
  writer.write_file("plain.txt", "x");
  // The literal is split because a hex escape takes every hex digit after it: the "e" of "es"
  // would otherwise join \xA9 and overflow the character.
  writer.write_file(
      "donn\xC3\xA9"
      "es.txt",
      "x");
  writer.create_dir("\xE6\x97\xA5\xE6\x9C\xAC");
  writer.finish();
  const auto records = parse_zip(read_file(dir / "a.zip"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].flags, 0);
  // Bit 11, 0x0800, declares the name to be UTF-8. It has to appear in both the central and the
  // local header, and for directories as well as files.
  EXPECT_EQ(records[1].flags, 0x0800);
  EXPECT_EQ(records[1].local_flags, 0x0800);
  EXPECT_EQ(records[2].flags, 0x0800);
  EXPECT_EQ(records[2].name, "\xE6\x97\xA5\xE6\x9C\xAC/");
}

// finish() has to write the closing record even when no entry was added, or the file would not
// parse as an archive.
TEST(ZipWriter, AnEmptyArchiveIsValid) {
  TempDir dir;
  ZipWriter writer(dir / "a.zip");
  writer.finish();
  EXPECT_TRUE(parse_zip(read_file(dir / "a.zip")).empty());
}

TEST(ZipWriter, FinishingTwiceIsHarmlessButNoEntryFollowsIt) {
  TempDir dir;
  ZipWriter writer(dir / "a.zip");
  writer.write_file("a", "a");
  writer.finish();
  // The second call must neither throw nor write a second closing structure; the count at the end
  // still finds one entry.
  writer.finish();
  EXPECT_THROW(writer.write_file("b", "b"), InstallerError);
  EXPECT_THROW(writer.create_dir("c"), InstallerError);
  EXPECT_EQ(parse_zip(read_file(dir / "a.zip")).size(), 1u);
}

TEST(ZipWriter, AnUnfinishedWriterClosesQuietly) {
  TempDir dir;
  // The writer is destroyed at the end of this block without finish(). Only the absence of an
  // exception and the existence of the file are checked, not that the archive can be read.
  EXPECT_NO_THROW({
    ZipWriter writer(dir / "a.zip");
    writer.write_file("a", "a");
  });
  EXPECT_TRUE(std::filesystem::exists(dir / "a.zip"));
}

TEST(ZipWriter, AnArchiveInAMissingFolderFailsWithTheSystemError) {
  TempDir dir;
  try {
    // The file is opened in the constructor, so the error appears here and not at the first entry.
    ZipWriter writer(dir / "missing" / "a.zip");
    FAIL() << "expected an error";
  } catch (const InstallerError& error) {
    EXPECT_EQ(std::string(error.what()), "No such file or directory (os error 2)");
  }
}

}  // namespace
}  // namespace veltane::archive
