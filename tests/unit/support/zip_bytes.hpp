// ZIP archives at the byte level, independent of the code under test: a parser that exposes every header
// field, and a builder that writes archives with any settings (data descriptors, extra fields, odd modes).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltane::testing {

// Parsing starts at the end record, follows its offset to the central directory, and from each
// central header jumps to the matching local header; one record keeps both sets of fields so that
// tests can compare them. Building runs the other way: each added entry appends to a local part
// and a central part, which are joined and closed with an end record on request. The two zlib
// helpers convert between plain content and the headerless deflate data that ZIP stores.
struct ZipRecord {
  // Central directory.
  std::uint16_t version_made_by = 0;
  std::uint16_t version_needed = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = 0;
  std::string name;
  std::string extra{};
  std::string comment;
  // Local header.
  std::uint16_t local_flags = 0;
  std::uint16_t local_method = 0;
  std::uint16_t local_time = 0;
  std::uint16_t local_date = 0;
  std::uint32_t local_crc = 0;
  std::uint32_t local_compressed_size = 0;
  std::uint32_t local_size = 0;
  std::string local_name;
  std::string local_extra{};
  std::string data;  // as stored
};

// Width may be at most 4, the size of the result. Bytes are taken from the last to the first, so
// 50 4B 03 04 reads as 0x04034b50.
inline std::uint32_t read_le(std::string_view bytes, std::size_t at, int width) {
  if (at + static_cast<std::size_t>(width) > bytes.size())
    throw std::runtime_error("ZIP record out of bounds");
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    // Without the unsigned char cast, a byte such as 0xE9 could be sign-extended and set all the
    // higher bits.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

inline std::vector<ZipRecord> parse_zip(std::string_view bytes) {
  if (bytes.size() < 22) throw std::runtime_error("too short for a ZIP archive");
  // The end record has 22 fixed bytes and may be followed by a comment, so the search begins at
  // the last position where it fits and steps back. Testing for zero before the decrement keeps
  // the unsigned position from wrapping.
  std::size_t end = bytes.size() - 22;
  while (read_le(bytes, end, 4) != 0x06054b50) {
    if (end == 0) throw std::runtime_error("no end of central directory");
    --end;
  }
  const auto count = read_le(bytes, end + 10, 2);
  // This offset counts from the start of the archive and is used directly as an index, so the
  // input must begin with the archive itself.
  std::size_t at = read_le(bytes, end + 16, 4);
  std::vector<ZipRecord> records;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (read_le(bytes, at, 4) != 0x02014b50) throw std::runtime_error("bad central header");
    ZipRecord r;
    r.version_made_by = static_cast<std::uint16_t>(read_le(bytes, at + 4, 2));
    r.version_needed = static_cast<std::uint16_t>(read_le(bytes, at + 6, 2));
    r.flags = static_cast<std::uint16_t>(read_le(bytes, at + 8, 2));
    r.method = static_cast<std::uint16_t>(read_le(bytes, at + 10, 2));
    r.time = static_cast<std::uint16_t>(read_le(bytes, at + 12, 2));
    r.date = static_cast<std::uint16_t>(read_le(bytes, at + 14, 2));
    r.crc = read_le(bytes, at + 16, 4);
    r.compressed_size = read_le(bytes, at + 20, 4);
    r.size = read_le(bytes, at + 24, 4);
    const auto name_length = read_le(bytes, at + 28, 2);
    const auto extra_length = read_le(bytes, at + 30, 2);
    const auto comment_length = read_le(bytes, at + 32, 2);
    r.internal_attributes = static_cast<std::uint16_t>(read_le(bytes, at + 36, 2));
    r.external_attributes = read_le(bytes, at + 38, 4);
    const std::size_t local = read_le(bytes, at + 42, 4);
    r.name = std::string(bytes.substr(at + 46, name_length));
    r.extra = std::string(bytes.substr(at + 46 + name_length, extra_length));
    r.comment = std::string(bytes.substr(at + 46 + name_length + extra_length, comment_length));
    // The next central header follows the 46 fixed bytes and the three variable parts: a 5-byte
    // name with no extra field or comment advances by 51.
    at += 46 + name_length + extra_length + comment_length;

    if (read_le(bytes, local, 4) != 0x04034b50) throw std::runtime_error("bad local header");
    r.local_flags = static_cast<std::uint16_t>(read_le(bytes, local + 6, 2));
    r.local_method = static_cast<std::uint16_t>(read_le(bytes, local + 8, 2));
    r.local_time = static_cast<std::uint16_t>(read_le(bytes, local + 10, 2));
    r.local_date = static_cast<std::uint16_t>(read_le(bytes, local + 12, 2));
    r.local_crc = read_le(bytes, local + 14, 4);
    r.local_compressed_size = read_le(bytes, local + 18, 4);
    r.local_size = read_le(bytes, local + 22, 4);
    // The local header has its own lengths, which must be used to find the data: its extra field
    // may differ in size from the central one.
    const auto local_name_length = read_le(bytes, local + 26, 2);
    const auto local_extra_length = read_le(bytes, local + 28, 2);
    r.local_name = std::string(bytes.substr(local + 30, local_name_length));
    r.local_extra = std::string(bytes.substr(local + 30 + local_name_length, local_extra_length));
    // The length comes from the central header because the local one is zero when a data
    // descriptor is used.
    r.data =
        std::string(bytes.substr(local + 30 + local_name_length + local_extra_length, r.compressed_size));
    records.push_back(std::move(r));
  }
  return records;
}

// Negative window bits select raw deflate, without the zlib header and checksum, as ZIP entries
// require. Output space from deflateBound is enough for one Z_FINISH call to complete the stream.
inline std::string deflate_raw_for_test(std::string_view data, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // The buffer was sized for the worst case, so it is cut to the bytes actually produced, before
  // deflateEnd releases the stream.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// The caller passes the uncompressed size, since raw deflate data does not carry it. If that is
// too small, inflate cannot reach the end of the stream and the function throws.
inline std::string inflate_raw_for_test(std::string_view data, std::size_t size) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
  std::string out(size, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("inflate");
  return out;
}

// One entry of a hand-built archive; its data is stored or deflated here according to `method`.
struct ZipSourceEntry {
  std::string name;
  std::string content;
  // 8 means deflate; with any other value the content is stored unchanged, though the headers
  // still carry the given number.
  std::uint16_t method = 8;
  // High byte 3 marks a Unix host, which puts the file mode in the upper 16 bits of
  // external_attributes; low byte 20 means version 2.0.
  std::uint16_t version_made_by = 0x0314;
  std::uint16_t flags = 0;  // 0x0008 writes a data descriptor
  std::uint16_t time = 0;
  // DOS dates pack years since 1980, month and day: 0 << 9 | 1 << 5 | 1 gives 0x0021, 1 January
  // 1980. Zero would name month 0 and day 0.
  std::uint16_t date = 0x0021;
  std::uint32_t external_attributes = 0;
  std::uint16_t internal_attributes = 0;
  std::string local_extra{};
  std::string extra{};
  int level = 9;
};

class ZipBuilder {
 public:
  void add(const ZipSourceEntry& entry) {
    const std::string stored =
        entry.method == 8 ? deflate_raw_for_test(entry.content, entry.level) : entry.content;
    // ZIP checksums cover the uncompressed content, whatever the method.
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                                                      static_cast<uInt>(entry.content.size())));
    const bool descriptor = (entry.flags & 0x0008) != 0;
    // Taken before anything is appended, so it points at this entry's local header; the central
    // header records it below.
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    put(bytes_, 0x04034b50, 4);
    put(bytes_, 20, 2);
    put(bytes_, entry.flags, 2);
    put(bytes_, entry.method, 2);
    put(bytes_, entry.time, 2);
    put(bytes_, entry.date, 2);
    // With a descriptor, checksum and sizes are zero here and follow the data instead. The central
    // header gets the real values in both cases.
    put(bytes_, descriptor ? 0 : crc, 4);
    put(bytes_, descriptor ? 0 : static_cast<std::uint32_t>(stored.size()), 4);
    put(bytes_, descriptor ? 0 : static_cast<std::uint32_t>(entry.content.size()), 4);
    put(bytes_, static_cast<std::uint32_t>(entry.name.size()), 2);
    put(bytes_, static_cast<std::uint32_t>(entry.local_extra.size()), 2);
    bytes_ += entry.name + entry.local_extra + stored;
    if (descriptor) {
      put(bytes_, 0x08074b50, 4);
      put(bytes_, crc, 4);
      put(bytes_, static_cast<std::uint32_t>(stored.size()), 4);
      put(bytes_, static_cast<std::uint32_t>(entry.content.size()), 4);
    }
    put(central_, 0x02014b50, 4);
    put(central_, entry.version_made_by, 2);
    put(central_, 20, 2);
    put(central_, entry.flags, 2);
    put(central_, entry.method, 2);
    put(central_, entry.time, 2);
    put(central_, entry.date, 2);
    put(central_, crc, 4);
    put(central_, static_cast<std::uint32_t>(stored.size()), 4);
    put(central_, static_cast<std::uint32_t>(entry.content.size()), 4);
    put(central_, static_cast<std::uint32_t>(entry.name.size()), 2);
    put(central_, static_cast<std::uint32_t>(entry.extra.size()), 2);
    put(central_, 0, 2);
    put(central_, 0, 2);
    put(central_, entry.internal_attributes, 2);
    put(central_, entry.external_attributes, 4);
    put(central_, offset, 4);
    central_ += entry.name + entry.extra;
    ++count_;
  }

  // Works on a copy, so it can be called repeatedly and more entries may be added afterwards. With
  // no entries it yields just the 22-byte end record, which parse_zip reads as an empty list.
  std::string bytes() const {
    std::string out = bytes_ + central_;
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, count_, 2);
    put(out, count_, 2);
    put(out, static_cast<std::uint32_t>(central_.size()), 4);
    // The central directory directly follows the local part, so that part's size is its offset.
    put(out, static_cast<std::uint32_t>(bytes_.size()), 4);
    put(out, 0, 2);
    return out;
  }

 private:
  // The inverse of read_le: lowest byte first, with bits beyond the width dropped.
  static void put(std::string& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::string bytes_;
  std::string central_;
  std::uint32_t count_ = 0;
};

}  // namespace veltane::testing
