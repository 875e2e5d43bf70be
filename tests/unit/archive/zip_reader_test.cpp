// Reading archives held in memory.
#include "archive/zip_reader.hpp"

#include <gtest/gtest.h>

#include "errors.hpp"
#include "support/zip_bytes.hpp"

namespace veltane::archive {
namespace {

using testing::ZipSourceEntry;

// Four entries cover the storage forms the reader meets: a directory, deflated data, stored data
// and data followed by a descriptor. The metadata is checked first through entries(), then the
// content through read(), by name and by index.
TEST(ZipReader, ListsEntriesInOrderAndReadsThem) {
  testing::ZipBuilder builder;
  // ZIP keeps Unix mode bits in the upper 16 bits of the external attributes, hence the shift.
  // Octal 040000 marks a directory and 0755 gives its permissions.
  builder.add({.name = "dir/", .content = "", .method = 0, .external_attributes = 040755u << 16});
  // No method is given here, and the check for method 8 below relies on the builder deflating by
  // default. Time and date differ so that swapped halves would show: the date belongs in the high
  // half, giving 0x58210101.
  builder.add({.name = "dir/deflated.txt", .content = std::string(500, 'x'), .time = 0x0101, .date = 0x5821});
  builder.add({.name = "stored.txt", .content = "plain", .method = 0});
  // Bit 3 says that the checksum and sizes follow the data in a descriptor, so the read has to
  // work without relying on the local header for them.
  builder.add({.name = "descriptor.txt", .content = "after a descriptor", .flags = 0x0008});
  const std::string archive = builder.bytes();
  const ZipReader reader(archive);
  const auto& entries = reader.entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "dir/");
  EXPECT_EQ(entries[0].external_attributes, 040755u << 16);
  EXPECT_EQ(entries[1].dos_date_time, 0x58210101u);
  EXPECT_EQ(entries[1].method, 8);
  // The high byte 3 names Unix as the host system, and the low byte 0x14 is 20, meaning format
  // version 2.0.
  EXPECT_EQ(entries[1].version_made_by, 0x0314);
  EXPECT_EQ(reader.read("dir/deflated.txt"), std::string(500, 'x'));
  EXPECT_EQ(reader.read("stored.txt"), "plain");
  EXPECT_EQ(reader.read("descriptor.txt"), "after a descriptor");
  // The typed zero selects the lookup by index. Entry 0 is the directory, whose content is the
  // empty string and not an error.
  EXPECT_EQ(reader.read(std::size_t{0}), "");
  EXPECT_EQ(reader.find("stored.txt"), 2u);
  // Names are matched with their case, and an absent name gives nullopt from find(), whereas
  // read() throws for one.
  EXPECT_EQ(reader.find("STORED.TXT"), std::nullopt);
}

// The limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999. The message quotes
// the size the entry declares.
TEST(ZipReader, AnEntryLongerThanTheReadLimitIsRefused) {
  testing::ZipBuilder builder;
  builder.add({.name = "META-INF/MANIFEST.MF", .content = std::string(5000, 'm')});
  const std::string archive = builder.bytes();
  const ZipReader reader(archive);
  EXPECT_EQ(reader.read("META-INF/MANIFEST.MF", 5000).size(), 5000u);
  try {
    reader.read("META-INF/MANIFEST.MF", 4999);
    // Reached only when read() returns normally; without this line a missing refusal would let the
    // test pass.
    ADD_FAILURE() << "no error";
  } catch (const InstallerError& error) {
    EXPECT_NE(std::string(error.what()).find("declares 5000 bytes, more than the 4999 read for it"),
              std::string::npos)
        << error.what();
  }
}

TEST(ZipReader, RawReadGivesTheStoredBytes) {
  testing::ZipBuilder builder;
  ZipSourceEntry entry{.name = "a.class", .content = std::string(1000, 'a')};
  // The explicit length 4 keeps the two zero bytes. Built from the bare literal, the string would
  // end after its second byte.
  entry.local_extra = std::string("\xFE\xCA\x00\x00", 4);
  builder.add(entry);
  const std::string archive = builder.bytes();
  const ZipReader reader(archive);
  const RawZipEntry raw = reader.read_raw(0);
  // Compressing the same content separately at level 9 has to give identical bytes, so a raw read
  // that returned inflated or otherwise changed data would fail here.
  EXPECT_EQ(raw.compressed, testing::deflate_raw_for_test(entry.content, 9));
  EXPECT_EQ(raw.local_extra, entry.local_extra);
}

// An archive without entries is still a valid archive, unlike the plain text refused in the next
// test.
TEST(ZipReader, AnEmptyArchiveHasNoEntries) {
  const std::string archive = testing::ZipBuilder().bytes();
  EXPECT_TRUE(ZipReader(archive).entries().empty());
}

TEST(ZipReader, RefusesWhatItCannotReadFaithfully) {
  testing::ZipBuilder builder;
  // Bit 0 marks an entry as encrypted. The reader refuses to return its bytes as though they were
  // the content.
  builder.add({.name = "secret", .content = "x", .flags = 0x0001});
  // Method 0 leaves the text verbatim in the archive, which is what lets the search below find the
  // byte to change.
  builder.add({.name = "damaged", .content = "checksum mismatch", .method = 0});
  std::string archive = builder.bytes();
  // Change one stored byte of "damaged" so that its checksum no longer matches.
  archive[archive.find("checksum mismatch")] = 'C';
  // Construction stands outside the throw checks: one bad entry does not stop the archive from
  // opening, and the refusal comes when that entry is read.
  const ZipReader reader(archive);
  EXPECT_THROW(reader.read("secret"), InstallerError);
  EXPECT_THROW(reader.read("damaged"), InstallerError);
  EXPECT_THROW(reader.read("missing"), InstallerError);
  // Here the constructor itself throws, since the input has no archive structure to list.
  EXPECT_THROW(ZipReader("not an archive at all, just some text"), InstallerError);
}

// Sets a little-endian 32-bit header field.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // The lowest byte goes first, so 101 is written as 65 00 00 00 in hex. The string is changed in
  // place and the index is unchecked, so four bytes must already exist from the given position.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

TEST(ZipReader, RefusesAnEntryWhoseDataEndsBeforeItsRecordedSize) {
  // minizip verifies the checksum only after the recorded size: a shorter content passed as complete.
  for (const std::uint16_t method : {std::uint16_t{8}, std::uint16_t{0}}) {
    testing::ZipBuilder builder;
    // Both methods are tried because inflated and stored data come to their end in different ways.
    // The real content is 100 bytes, and the headers are then changed to claim 101.
    builder.add({.name = "a.txt", .content = std::string(100, 'x'), .method = method});
    std::string archive = builder.bytes();
    // The first local header starts at byte 0 of the archive, so the field's offset within the
    // header is also its offset in the file.
    put_u32(archive, 22, 101);                               // local header: uncompressed size
    put_u32(archive, archive.find("PK\x01\x02") + 24, 101);  // central directory: the same
    const ZipReader reader(archive);
    // Confirms that the patched size is the one the reader lists, so the failure below comes from
    // the short data and not from a misplaced write.
    ASSERT_EQ(reader.entries().at(0).uncompressed_size, 101u);
    try {
      (void)reader.read("a.txt");
      ADD_FAILURE() << "read a truncated entry, method " << method;
    } catch (const InstallerError& error) {
      // The message has to give both counts, which separates this refusal from a checksum error.
      EXPECT_NE(std::string(error.what()).find("'a.txt' is truncated: 100 of 101 bytes"), std::string::npos)
          << error.what();
    }
  }
}

TEST(ZipReader, FuzzedArchiveWithAShortDeflateStreamIsRefused) {
  // A fuzzer input: one deflated entry whose central directory records 98 bytes for a stream of fewer.
  const std::string archive(
      "\x50\x4B\x03\x04\x2D\x00\x00\x00\x08\x00\x00\x00\x21\x00\x1A\x4A\x35\x48\xFF\xFF\xFF\xFF\xFF\xFF"
      "\xFF\xFF\x14\x00\x14\x00\x4D\x45\x54\x41\x2D\x49\x4E\x46\x2F\x4D\x41\x4E\x49\x46\x45\x53\x54\x2E"
      "\x4D\x46\x92\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x57\x00\x00\x00\x00\x00\x00\x00\x1D\x8A"
      "\x3B\x0A\x80\x30\x0C\x40\xF7\x42\xEF\xE0\x05\x0C\xBA\x76\x15\x9C\xEC\x24\xB8\xC7\x1A\x31\xD0\x46"
      "\x49\xD4\xF3\x2B\x1D\xDF\x27\xA2\xF0\x4E\x76\xB7\x0B\xA9\xF1\x29\xA1\xE9\xA1\xF3\x2E\x22\x4B\x3B"
      "\x64\x34\x0B\x8D\xD0\x0D\x3B\xAE\xCA\xA9\x24\xC8\x27\x6E\xA4\xC0\xE5\xCA\x90\xF1\x91\x74\x80\x91"
      "\xBE\xBF\x1A\xFA\x32\x57\x98\x6A\x21\xF5\xCE\xBB\x0F\x50\x4B\x01\x02\x2D\x03\x2D\x00\x00\x00\x08"
      "\x00\x00\x00\x21\x00\x1A\x4A\x35\x48\x57\x00\x00\x00\x62\x00\x00\x00\x14\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x4D\x45\x54\x41\x2D\x49\x4E\x46\x2F\x4D\x41\x4E\x49"
      "\x46\x45\x00\x00\x2E\x4D\x46\x50\x4B\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x42\x00\x00\x00\x9D"
      "\x00\x00",
      242);
  // Opening and listing have to succeed on this input, because the short stream only matters once
  // the data is inflated.
  const ZipReader reader(archive);
  ASSERT_EQ(reader.entries().size(), 1u);
  // Reading by index keeps the test independent of how the entry's name is decoded.
  EXPECT_THROW((void)reader.read(std::size_t{0}), InstallerError);
}

}  // namespace
}  // namespace veltane::archive
