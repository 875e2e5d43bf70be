// Copying entries of another archive unchanged: stored bytes, names, times and attributes survive.
#include <gtest/gtest.h>

#include "archive/writer.hpp"
#include "errors.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::archive {
namespace {

using testing::parse_zip;
using testing::read_file;
using testing::TempDir;
using testing::ZipSourceEntry;

// A jar as a build tool might write it: MS-DOS and Unix hosts, real times, level 9, a data descriptor,
// an extra field, and a manifest to leave out.
std::string source_jar() {
  testing::ZipBuilder builder;
  // The upper byte of version_made_by names the host system: 0 is MS-DOS here, 3 is Unix for the
  // launcher class below. A copy has to keep both.
  ZipSourceEntry meta_inf{.name = "META-INF/", .content = "", .method = 0, .version_made_by = 0x0014};
  meta_inf.time = 0x6000;
  meta_inf.date = 0x5821;
  // The local header and the central directory each have their own extra field, so both are set
  // and later compared separately.
  meta_inf.local_extra = std::string("\xFE\xCA\x00\x00", 4);
  meta_inf.extra = std::string("\xFE\xCA\x00\x00", 4);
  meta_inf.external_attributes = 0x10;
  builder.add(meta_inf);
  // The entry to leave out stands second, so a copy must close the gap and still record right
  // offsets for what follows.
  builder.add({.name = "META-INF/MANIFEST.MF",
               .content = "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n",
               .time = 0x6001,
               .date = 0x5821});
  // Carries the data descriptor flag, so its sizes and checksum follow the data and the copy has
  // to move them into the local header.
  ZipSourceEntry launcher{.name = "net/veltanemc/server_launcher/ServerLauncher.class",
                          .content = std::string(3000, 'c') + "class body",
                          .method = 8,
                          .version_made_by = 0x031E,
                          .flags = 0x0008 | 0x0002,
                          .time = 0x7abc,
                          .date = 0x5a21,
                          .external_attributes = 0100755u << 16};
  launcher.internal_attributes = 1;
  builder.add(launcher);
  builder.add({.name = "stored.txt", .content = "stored as is", .method = 0, .time = 0x1234, .date = 0x4321});
  return builder.bytes();
}

TEST(ZipWriterCopy, CopiesEveryEntryButTheSkippedOnesUnchanged) {
  TempDir dir;
  const std::string source = source_jar();
  const auto expected = parse_zip(source);
  {
    ZipWriter writer(dir / "out.jar");
    // The callback returns true for a name to leave out.
    writer.copy_entries_raw(source, [](std::string_view name) { return name == "META-INF/MANIFEST.MF"; });
    // Writing a new entry after the copied ones checks that both kinds can share one archive; it
    // becomes copied[3].
    writer.write_file("after.txt", "new");
    writer.finish();
  }
  const auto copied = parse_zip(read_file(dir / "out.jar"));
  ASSERT_EQ(copied.size(), 4u);
  // Places of the kept entries in the source. Index 1 is the manifest, which was skipped.
  const std::size_t from[] = {0, 2, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& got = copied[i];
    const auto& want = expected[from[i]];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.data, want.data) << "compressed bytes are copied, not recompressed";
    EXPECT_EQ(got.method, want.method);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.date, want.date);
    // The local header's time is compared with the central directory's in the source, so both
    // headers of the copy must agree.
    EXPECT_EQ(got.local_time, want.time);
    EXPECT_EQ(got.local_date, want.date);
    EXPECT_EQ(got.version_made_by, want.version_made_by);
    EXPECT_EQ(got.external_attributes, want.external_attributes);
    EXPECT_EQ(got.internal_attributes, want.internal_attributes);
    EXPECT_EQ(got.crc, want.crc);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.compressed_size, want.compressed_size);
    EXPECT_EQ(got.extra, want.extra);
    EXPECT_EQ(got.local_extra, want.local_extra);
    // For the launcher class, 0x000A becomes 0x0002: just the descriptor bit is cleared, because
    // the copy has its sizes up front.
    EXPECT_EQ(got.flags, want.flags & ~0x0008) << "the data descriptor flag is not copied";
    EXPECT_EQ(got.local_flags, got.flags);
    EXPECT_EQ(got.local_crc, want.crc) << "sizes and checksum move into the local header";
    EXPECT_EQ(got.local_compressed_size, want.compressed_size);
    EXPECT_EQ(got.local_size, want.size);
  }
  EXPECT_EQ(copied[3].name, "after.txt");
  // An entry the writer makes itself carries the writer's own version, not one taken from the
  // source.
  EXPECT_EQ(copied[3].version_made_by, 0x032D);
  // Inflating the copied bytes shows that they are still a whole stream and give the 3010 bytes of
  // content back.
  EXPECT_EQ(testing::inflate_raw_for_test(copied[1].data, copied[1].size),
            std::string(3000, 'c') + "class body");
}

TEST(ZipWriterCopy, WithoutASkipEverythingIsCopied) {
  TempDir dir;
  ZipWriter writer(dir / "out.jar");
  // A null callback skips nothing, so the manifest is copied as well and all four entries arrive.
  writer.copy_entries_raw(source_jar(), nullptr);
  writer.finish();
  EXPECT_EQ(parse_zip(read_file(dir / "out.jar")).size(), 4u);
}

TEST(ZipWriterCopy, ASourceThatIsNotAnArchiveFails) {
  TempDir dir;
  // Declared after dir, the writer is destroyed first, before the folder is removed. finish() is
  // not called, as the copy is expected to throw.
  ZipWriter writer(dir / "out.jar");
  EXPECT_THROW(writer.copy_entries_raw("definitely not a zip archive", nullptr), InstallerError);
}

}  // namespace
}  // namespace veltane::archive
