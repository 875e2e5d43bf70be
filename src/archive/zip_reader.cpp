// Reads a ZIP archive held in memory through minizip with a small set of memory I/O callbacks.
#include "archive/zip_reader.hpp"

#include <fmt/format.h>
#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "archive/minizip_handles.hpp"
#include "archive/zip_error.hpp"
#include "errors.hpp"

namespace veltane::archive {

namespace {

// minizip reads through these callbacks; the archive has exactly one open stream, this one.
struct MemoryStream {
  std::string_view data;
  // Stays within 0..data.size(): memory_seek refuses targets beyond the end, and memory_read
  // advances only by what it copied.
  ZPOS64_T position = 0;
};

// The handle given back is the MemoryStream itself, so nothing is allocated and memory_close has
// nothing to free. Any mode that includes writing is refused with null.
voidpf memory_open(voidpf opaque, const void* /*name*/, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  auto* stream = static_cast<MemoryStream*>(opaque);
  stream->position = 0;
  return stream;
}

// Gives a short count at the end instead of failing. With 100 bytes of data and position 90, a
// request for 20 copies 10 and moves to 100; the next request returns 0.
uLong memory_read(voidpf /*opaque*/, voidpf handle, void* buffer, uLong size) {
  auto* stream = static_cast<MemoryStream*>(handle);
  const auto available = stream->data.size() - std::min<ZPOS64_T>(stream->position, stream->data.size());
  const auto count = static_cast<std::size_t>(std::min<ZPOS64_T>(size, available));
  // An empty view may have a null data(), which memcpy must not be given even for zero bytes.
  if (count > 0) std::memcpy(buffer, stream->data.data() + stream->position, count);
  stream->position += count;
  return static_cast<uLong>(count);
}

// Zero bytes written is how a write callback reports failure.
uLong memory_write(voidpf /*opaque*/, voidpf /*handle*/, const void* /*buffer*/, uLong /*size*/) {
  return 0;
}

ZPOS64_T memory_tell(voidpf /*opaque*/, voidpf handle) {
  return static_cast<MemoryStream*>(handle)->position;
}

// Returns 0 on success and -1 on failure, in which case the position is left as it was.
long memory_seek(voidpf /*opaque*/, voidpf handle, ZPOS64_T offset, int origin) {
  auto* stream = static_cast<MemoryStream*>(handle);
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = stream->position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = stream->data.size();
      break;
    default:
      return -1;
  }
  // minizip passes backward moves as wrapped-around unsigned offsets, so the sum is taken modulo 2^64.
  const ZPOS64_T target = base + offset;
  // From position 10, a move back by 4 arrives as 2^64-4 and gives 6. A move back by 20 wraps to
  // 2^64-10, which is beyond the data and refused here, so one comparison covers both ends. The
  // end itself is a valid target.
  if (target > stream->data.size()) return -1;
  stream->position = target;
  return 0;
}

int memory_close(voidpf /*opaque*/, voidpf /*handle*/) {
  return 0;
}
// There is no error state to report; a short count from memory_read is the only sign of running
// out of data.
int memory_error(voidpf /*opaque*/, voidpf /*handle*/) {
  return 0;
}

constexpr unsigned read_chunk = 64 * 1024;
constexpr std::size_t end_record_size = 22;  // without its comment
constexpr std::string_view end_record_signature{"PK\x05\x06", 4};

}  // namespace

// Held through a unique_ptr, so moving a ZipReader moves only the pointer and the stream's address
// stays valid for minizip.
struct ZipReader::Impl {
  // Kept at a fixed address: minizip holds a pointer to it.
  MemoryStream stream;
  // Declared after stream and therefore destroyed before it, while the memory that minizip points
  // to still exists.
  detail::UnzHandle handle;
  // Parallel to positions: the same index means the same entry in both, and both are filled
  // together in the constructor.
  std::vector<ZipEntry> entries;
  std::vector<unz64_file_pos> positions;

  // Makes the entry minizip's current one; it must run before the entry is opened. The cursor
  // belongs to the shared handle, so even const reads change state there, and two reads of one
  // reader must not overlap.
  void go_to(std::size_t index) const {
    // This check also covers the callers' later entries[index]. Without entries every index fails
    // here, before the null handle could be used.
    if (index >= positions.size()) throw InstallerError(fmt::format("no ZIP entry at index {}", index));
    auto position = positions[index];
    detail::check_zip(unzGoToFilePos64(handle.get(), &position), "cannot locate ZIP entry");
  }

  // Reads the open entry until its end.
  // Stops with an error as soon as the content passes `max_bytes`, whatever sizes the entry declares: a
  // small compressed stream may inflate without end.
  std::string read_open_entry(const ZipEntry& entry, std::uint64_t max_bytes) const {
    std::string content;
    // The declared sizes are only a hint, so at most 64 MiB is reserved up front: an entry
    // declaring 5 GiB reserves 64 MiB and the string grows from there. The larger of the two sizes
    // is used because read_raw collects the compressed bytes and read the inflated ones.
    content.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
        {std::max(entry.compressed_size, entry.uncompressed_size), std::uint64_t{64} << 20, max_bytes})));
    char buffer[read_chunk];
    for (;;) {
      // Negative is an error, 0 the end of the entry, and a positive value the number of bytes
      // placed in buffer.
      const int count = unzReadCurrentFile(handle.get(), buffer, read_chunk);
      detail::check_zip(count, fmt::format("cannot read ZIP entry '{}'", entry.name));
      if (count == 0) break;
      // Tested before appending, so content never exceeds the limit. With a limit of 100 and 90
      // bytes held, a chunk of 10 is accepted and one of 11 throws.
      if (content.size() + static_cast<std::size_t>(count) > max_bytes) {
        throw InstallerError::from_zip(
            UNZ_BADZIPFILE, fmt::format("ZIP entry '{}' is larger than {} bytes, the most read for it",
                                        entry.name, max_bytes));
      }
      content.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
  }
};

// Walks the central directory once and records each entry's metadata with its position, so that
// later reads jump straight to an entry. Entry data is not read here.
ZipReader::ZipReader(std::string_view archive) : impl_(std::make_unique<Impl>()) {
  // minizip takes an end record at offset 0 for "not found", so it cannot open an archive with no entries.
  if (archive.size() >= end_record_size && archive.substr(0, 4) == end_record_signature &&
      archive.size() ==
          end_record_size + (static_cast<unsigned char>(archive[20]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(archive[21])) << 8)) {
    // The archive is just an end record and its comment, whose length is in bytes 20 and 21, low
    // byte first: 5 and 1 mean 5 + 256 = 261, so the archive must be 283 bytes. The handle stays
    // null and entries() is empty.
    return;
  }
  impl_->stream.data = archive;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = memory_open;
  functions.zread_file = memory_read;
  functions.zwrite_file = memory_write;
  functions.ztell64_file = memory_tell;
  functions.zseek64_file = memory_seek;
  functions.zclose_file = memory_close;
  functions.zerror_file = memory_error;
  functions.opaque = &impl_->stream;
  // minizip copies the function table, so the local variable may go out of scope, but it keeps the
  // opaque pointer to the stream. The name is a placeholder that memory_open ignores.
  impl_->handle = detail::UnzHandle(unzOpen2_64("memory", &functions));
  // A failed open gives only null and no code, so the bad archive code is supplied here.
  if (!impl_->handle) detail::throw_zip_error(UNZ_BADZIPFILE, "cannot open ZIP archive");
  const unzFile file = impl_->handle.get();

  unz_global_info64 global{};
  detail::check_zip(unzGetGlobalInfo64(file, &global), "cannot read ZIP archive");
  if (global.number_entry == 0) return;
  detail::check_zip(unzGoToFirstFile(file), "cannot read ZIP archive");
  for (;;) {
    unz_file_info64 info{};
    // The first call passes no buffers and only learns the lengths of the three variable fields;
    // the second fills strings of exactly those lengths.
    detail::check_zip(unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0),
                      "cannot read ZIP central directory");
    ZipEntry entry;
    // minizip adds a terminating zero only when the buffer has room beyond the name, so an exact
    // size yields the name's bytes and nothing more.
    entry.name.resize(info.size_filename);
    entry.extra.resize(info.size_file_extra);
    entry.comment.resize(info.size_file_comment);
    detail::check_zip(
        unzGetCurrentFileInfo64(file, &info, entry.name.data(), info.size_filename, entry.extra.data(),
                                info.size_file_extra, entry.comment.data(), info.size_file_comment),
        "cannot read ZIP central directory");
    // minizip holds these fields in the wider uLong, but in the ZIP format they are 16 or 32 bits,
    // so the casts lose nothing. The two sizes stay 64 bits wide, for zip64 entries.
    entry.version_made_by = static_cast<std::uint16_t>(info.version);
    entry.flags = static_cast<std::uint16_t>(info.flag);
    entry.method = static_cast<std::uint16_t>(info.compression_method);
    entry.dos_date_time = static_cast<std::uint32_t>(info.dosDate);
    entry.crc32 = static_cast<std::uint32_t>(info.crc);
    entry.compressed_size = info.compressed_size;
    entry.uncompressed_size = info.uncompressed_size;
    entry.internal_attributes = static_cast<std::uint16_t>(info.internal_fa);
    entry.external_attributes = static_cast<std::uint32_t>(info.external_fa);
    unz64_file_pos position{};
    detail::check_zip(unzGetFilePos64(file, &position), "cannot read ZIP central directory");
    impl_->entries.push_back(std::move(entry));
    impl_->positions.push_back(position);

    const int next = unzGoToNextFile(file);
    // The end of the list is also a negative code, so it must be recognised before check_zip,
    // which would throw on it.
    if (next == UNZ_END_OF_LIST_OF_FILE) break;
    detail::check_zip(next, "cannot read ZIP central directory");
  }
}

ZipReader::~ZipReader() = default;
// Builds a full reader and discards it, so the cost grows with the number of entries. True says
// nothing about the entries' data. Exceptions other than InstallerError, such as bad_alloc, pass
// through.
bool is_zip_archive(std::string_view archive) {
  try {
    const ZipReader reader(archive);
    return true;
  } catch (const InstallerError&) {
    return false;
  }
}

// A moved-from reader has a null impl_ and may only be assigned to or destroyed.
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

const std::vector<ZipEntry>& ZipReader::entries() const {
  return impl_->entries;
}

// Scans linearly and compares bytes, so case matters.
std::optional<std::size_t> ZipReader::find(std::string_view name) const {
  const auto& entries = impl_->entries;
  const auto found =
      std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; });
  if (found == entries.end()) return std::nullopt;
  return static_cast<std::size_t>(found - entries.begin());
}

std::string ZipReader::read(std::size_t index, std::uint64_t max_bytes) const {
  impl_->go_to(index);
  const ZipEntry& entry = impl_->entries[index];
  // Refuses by the declared size before inflating anything; read_open_entry applies the same limit
  // to entries that hold more than they declare.
  if (entry.uncompressed_size > max_bytes) {
    throw InstallerError::from_zip(
        UNZ_BADZIPFILE, fmt::format("ZIP entry '{}' declares {} bytes, more than the {} read for it",
                                    entry.name, entry.uncompressed_size, max_bytes));
  }
  if ((entry.flags & 0x0001u) != 0) {
    throw InstallerError::from_zip(UNZ_PARAMERROR, fmt::format("ZIP entry '{}' is encrypted", entry.name));
  }
  detail::check_zip(unzOpenCurrentFile(impl_->handle.get()),
                    fmt::format("cannot open ZIP entry '{}'", entry.name));
  detail::OpenEntry open(impl_->handle.get());
  std::string content = impl_->read_open_entry(entry, max_bytes);
  // minizip checks the checksum only once the recorded size has been read, so a data stream that ends
  // early would pass as a shorter, complete content.
  if (content.size() != entry.uncompressed_size) {
    throw InstallerError::from_zip(
        UNZ_BADZIPFILE, fmt::format("ZIP entry '{}' is truncated: {} of {} bytes", entry.name, content.size(),
                                    entry.uncompressed_size));
  }
  // minizip reports a checksum mismatch on closing, so this result must be checked before the
  // content is returned.
  detail::check_zip(open.close(), fmt::format("cannot read ZIP entry '{}'", entry.name));
  return content;
}

// With duplicate names only the first entry is reachable this way; the others need their index.
std::string ZipReader::read(std::string_view name, std::uint64_t max_bytes) const {
  const auto index = find(name);
  if (!index) {
    throw InstallerError::from_zip(UNZ_END_OF_LIST_OF_FILE,
                                   fmt::format("no entry '{}' in the ZIP archive", name));
  }
  return read(*index, max_bytes);
}

// Neither inflates nor decrypts, so encrypted entries and unknown compression methods can be read
// too. The checksum is not verified, as it covers the uncompressed content.
RawZipEntry ZipReader::read_raw(std::size_t index) const {
  impl_->go_to(index);
  const ZipEntry& entry = impl_->entries[index];
  const unzFile file = impl_->handle.get();
  int method = 0;
  int level = 0;
  // The final 1 selects raw mode: reads then return the bytes as they are stored.
  detail::check_zip(unzOpenCurrentFile2(file, &method, &level, 1),
                    fmt::format("cannot open ZIP entry '{}'", entry.name));
  detail::OpenEntry open(file);
  RawZipEntry raw;
  // Without a buffer the call returns the field's length. The local extra field can differ from
  // the central one in ZipEntry, so it is read separately.
  const int extra_size = unzGetLocalExtrafield(file, nullptr, 0);
  detail::check_zip(extra_size, fmt::format("cannot read ZIP entry '{}'", entry.name));
  raw.local_extra.resize(static_cast<std::size_t>(extra_size));
  if (extra_size > 0) {
    detail::check_zip(unzGetLocalExtrafield(file, raw.local_extra.data(), static_cast<unsigned>(extra_size)),
                      fmt::format("cannot read ZIP entry '{}'", entry.name));
  }
  // No limit is needed, because stored bytes do not expand: the result cannot outgrow the archive
  // already in memory.
  raw.compressed = impl_->read_open_entry(entry, std::numeric_limits<std::uint64_t>::max());
  if (raw.compressed.size() != entry.compressed_size) {
    throw InstallerError::from_zip(UNZ_BADZIPFILE, fmt::format("ZIP entry '{}' is truncated", entry.name));
  }
  open.close();
  return raw;
}

}  // namespace veltane::archive
