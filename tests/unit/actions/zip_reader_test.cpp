// Reading archives held in memory.
#include "actions/zip_reader.hpp"

#include <gtest/gtest.h>

#include "errors.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::actions {
namespace {

using testing::ZipSourceEntry;

// The four entries differ in method, flags and kind, so one pass covers a directory, deflated
// data, stored data and a data descriptor.
TEST(ZipReader, ListsEntriesInOrderAndReadsThem) {
  testing::ZipBuilder builder;
  builder.add({.name = "dir/", .content = "", .method = 0, .external_attributes = 040755u << 16});
  builder.add({.name = "dir/deflated.txt", .content = std::string(500, 'x'), .time = 0x0101, .date = 0x5821});
  builder.add({.name = "stored.txt", .content = "plain", .method = 0});
  // Flag 0x0008 says that checksum and sizes follow the data instead of standing in the local
  // header.
  builder.add({.name = "descriptor.txt", .content = "after a descriptor", .flags = 0x0008});
  const std::string archive = builder.bytes();
  const ZipReader reader(archive);
  const auto& entries = reader.entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "dir/");
  EXPECT_EQ(entries[0].external_attributes, 040755u << 16);
  // The date fills the upper 16 bits and the time the lower: 0x5821 and 0x0101 make 0x58210101.
  EXPECT_EQ(entries[1].dos_date_time, 0x58210101u);
  EXPECT_EQ(entries[1].method, 8);
  EXPECT_EQ(entries[1].version_made_by, 0x0314);
  EXPECT_EQ(reader.read("dir/deflated.txt"), std::string(500, 'x'));
  EXPECT_EQ(reader.read("stored.txt"), "plain");
  EXPECT_EQ(reader.read("descriptor.txt"), "after a descriptor");
  EXPECT_EQ(reader.read(std::size_t{0}), "");
  // Indexes count from zero in archive order, and names match by exact case.
  EXPECT_EQ(reader.find("stored.txt"), 2u);
  EXPECT_EQ(reader.find("STORED.TXT"), std::nullopt);
}

// read_raw hands back the compressed form, so the expected value is the content deflated again at
// level 9, not the 1000 letters themselves.
TEST(ZipReader, RawReadGivesTheStoredBytes) {
  testing::ZipBuilder builder;
  ZipSourceEntry entry{.name = "a.class", .content = std::string(1000, 'a')};
  // The length is given because the text holds NUL bytes; without it the string would end after
  // two bytes.
  entry.local_extra = std::string("\xFE\xCA\x00\x00", 4);
  builder.add(entry);
  const std::string archive = builder.bytes();
  const ZipReader reader(archive);
  const RawZipEntry raw = reader.read_raw(0);
  EXPECT_EQ(raw.compressed, testing::deflate_raw_for_test(entry.content, 9));
  EXPECT_EQ(raw.local_extra, entry.local_extra);
}

TEST(ZipReader, AnEmptyArchiveHasNoEntries) {
  const std::string archive = testing::ZipBuilder().bytes();
  EXPECT_TRUE(ZipReader(archive).entries().empty());
}

// Opening this archive must succeed although two entries are unreadable: those failures belong to
// the read of each entry. Only text that is no archive at all fails in the constructor.
TEST(ZipReader, RefusesWhatItCannotReadFaithfully) {
  testing::ZipBuilder builder;
  builder.add({.name = "secret", .content = "x", .flags = 0x0001});
  builder.add({.name = "damaged", .content = "checksum mismatch", .method = 0});
  // "damaged" is stored, not deflated, so its text stands verbatim in these bytes and the search
  // below can find it.
  std::string archive = builder.bytes();
  // Change one stored byte of "damaged" so that its checksum no longer matches.
  archive[archive.find("checksum mismatch")] = 'C';
  const ZipReader reader(archive);
  EXPECT_THROW(reader.read("secret"), InstallerError);
  EXPECT_THROW(reader.read("damaged"), InstallerError);
  EXPECT_THROW(reader.read("missing"), InstallerError);
  EXPECT_THROW(ZipReader("not an archive at all, just some text"), InstallerError);
}

}  // namespace
}  // namespace veltane::actions
