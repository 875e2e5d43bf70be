// The ZIP form of the output writer, over minizip. Files are deflated here and handed to minizip raw, so
// that minizip neither guesses a "text" attribute nor varies anything between runs.
#include <fmt/format.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "archive/minizip_handles.hpp"
#include "archive/raw_deflate.hpp"
#include "archive/writer.hpp"
#include "archive/zip_error.hpp"
#include "archive/zip_file.hpp"
#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "os/file.hpp"

namespace veltane::archive {

namespace {

// The upper byte is the host system (3 for Unix) and the lower one the version times ten: 3 * 256
// + 45 = 813. The host tells readers to take a Unix mode from the external attributes.
constexpr uLong version_made_by_unix_4_5 = (3u << 8) | 45u;
constexpr uLong utf8_name_flag = 0x0800;
constexpr uLong data_descriptor_flag = 0x0008;
constexpr int deflate_level = 6;
constexpr uLong regular_file_mode = 0100644;
constexpr uLong directory_mode = 040755;
constexpr std::uint64_t zip32_limit = std::numeric_limits<std::uint32_t>::max();
constexpr short zip64_extra_id = 0x0001;

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// less than 0x80. Empty text counts as ASCII.
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// 1980-01-01 00:00:00, the earliest DOS time: DOS date 0x0021, DOS time 0.
zip_fileinfo fixed_entry_info(uLong mode) {
  // With dosDate at 0 minizip computes the date from tmz_date, whose months count from 0. Year 0
  // since 1980, month 1 and day 1 give (1 << 5) | 1 = 0x0021.
  zip_fileinfo info{};
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  info.dosDate = 0;
  info.internal_fa = 0;
  // The Unix mode belongs in the upper 16 bits: 0100644 is 0x81A4 and becomes 0x81A40000.
  info.external_fa = mode << 16;
  return info;
}

// A zip64 block would describe sizes this writer does not write in zip64 form.
std::string without_zip64_block(std::string extra) {
  if (extra.empty()) return extra;
  int size = static_cast<int>(extra.size());
  // Works in place and lowers size to what remains: a 20-byte zip64 block next to a 9-byte block
  // takes 29 down to 9. Other blocks are kept.
  zipRemoveExtraInfoBlock(extra.data(), &size, zip64_extra_id);
  extra.resize(static_cast<std::size_t>(size));
  return extra;
}

}  // namespace

// An entry goes through open_entry, any number of write_stored calls and close_entry, in that
// order. Only one entry can be open in the archive at a time.
struct ZipWriter::Impl {
  detail::ZipHandle handle;

  zipFile file() const {
    if (!handle) throw InstallerError("the ZIP archive was already finished");
    return handle.get();
  }

  // One complete entry whose data is already in its stored form.
  void add_raw_entry(const std::string& name, const zip_fileinfo& info, std::string_view local_extra,
                     std::string_view central_extra, const char* comment, int method, int level,
                     uLong version_made_by, uLong flags, std::string_view stored, std::uint64_t size,
                     std::uint32_t crc) {
    // Entries are written without zip64, so sizes must fit 32-bit fields. Checking before
    // open_entry means that a refused entry leaves no trace in the archive.
    if (stored.size() > zip32_limit || size >= zip32_limit) {
      throw InstallerError(fmt::format("ZIP entry '{}' is too large", name));
    }
    open_entry(name, info, local_extra, central_extra, comment, method, level, version_made_by, flags);
    write_stored(name, stored);
    close_entry(name, size, crc);
  }

  void open_entry(const std::string& name, const zip_fileinfo& info, std::string_view local_extra,
                  std::string_view central_extra, const char* comment, int method, int level,
                  uLong version_made_by, uLong flags) {
    // The headers hold these lengths in 16 bits, so 65535 bytes is the most that fits.
    if (local_extra.size() > 0xFFFF || central_extra.size() > 0xFFFF) {
      throw InstallerError(fmt::format("ZIP entry '{}' is too large", name));
    }
    const zipFile zip = file();
    errno = 0;
    // In raw mode minizip stores the bytes as given, so method and level only describe data that
    // is already compressed. Negative window bits stand for deflate data without a zlib wrapper.
    detail::check_zip(zipOpenNewFileInZip4_64(zip, name.c_str(), &info, local_extra.data(),
                                              static_cast<uInt>(local_extra.size()), central_extra.data(),
                                              static_cast<uInt>(central_extra.size()), comment, method, level,
                                              /*raw=*/1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                              version_made_by, flags, /*zip64=*/0),
                      fmt::format("cannot start ZIP entry '{}'", name));
  }

  void write_stored(const std::string& name, std::string_view stored) {
    const zipFile zip = file();
    while (!stored.empty()) {
      // minizip takes an unsigned length, so larger data goes in steps of 1 MiB: 2.5 MiB becomes
      // 1, 1 and 0.5. Empty data makes no call.
      const auto take = static_cast<unsigned>(std::min<std::size_t>(stored.size(), 1u << 20));
      errno = 0;
      detail::check_zip(zipWriteInFileInZip(zip, stored.data(), take),
                        fmt::format("cannot write ZIP entry '{}'", name));
      stored.remove_prefix(take);
    }
  }

  // minizip has seen only the stored bytes, so the uncompressed size and the checksum must come
  // from the caller. It counts the compressed size itself.
  void close_entry(const std::string& name, std::uint64_t size, std::uint32_t crc) {
    errno = 0;
    detail::check_zip(zipCloseFileInZipRaw64(file(), size, crc),
                      fmt::format("cannot write ZIP entry '{}'", name));
  }
};

ZipWriter::ZipWriter(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
  errno = 0;
  impl_->handle = detail::ZipHandle(detail::create_zip_file(file));
  if (!impl_->handle)
    detail::throw_zip_error(ZIP_ERRNO, fmt::format("cannot create '{}'", os::utf8_of(file)));
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::write_file(std::string_view path, std::string_view data) {
  const std::string name(path);
  // Compressed in full before the entry is opened, so a failure here leaves the archive as it was.
  const std::string compressed = raw_deflate(data, deflate_level);
  impl_->add_raw_entry(name, fixed_entry_info(regular_file_mode), {}, {}, nullptr, Z_DEFLATED, deflate_level,
                       version_made_by_unix_4_5, is_ascii(name) ? 0 : utf8_name_flag, compressed, data.size(),
                       crc32_of(data));
}

// The entry is opened before its size is known, and the totals are supplied on closing. If
// `produce` or a size check throws, the entry stays open and the archive is incomplete. `produce`
// must not add other entries to this writer while it runs.
void ZipWriter::write_file_in_pieces(std::string_view path, const Producer& produce) {
  const std::string name(path);
  impl_->open_entry(name, fixed_entry_info(regular_file_mode), {}, {}, nullptr, Z_DEFLATED, deflate_level,
                    version_made_by_unix_4_5, is_ascii(name) ? 0 : utf8_name_flag);
  std::uint64_t size = 0;
  std::uint64_t stored = 0;
  // Starting from the checksum of no data makes an entry without pieces correct as well.
  std::uint32_t crc = crc32_of({});
  // Runs inside add() and finish(), whenever compressed bytes are ready, and captures the local
  // counters by reference, so the deflater must not outlive this call.
  RawDeflater deflater(deflate_level, [&](std::string_view compressed) {
    stored += compressed.size();
    if (stored > zip32_limit) throw InstallerError(fmt::format("ZIP entry '{}' is too large", name));
    impl_->write_stored(name, compressed);
  });
  produce([&](std::string_view piece) {
    size += piece.size();
    // Checked for each piece before it is deflated, so an endless producer is stopped at the
    // limit.
    if (size >= zip32_limit) throw InstallerError(fmt::format("ZIP entry '{}' is too large", name));
    crc = crc32_update(crc, piece);
    deflater.add(piece);
  });
  // Must precede close_entry: deflate holds data back, and small pieces may produce their first
  // output only here.
  deflater.finish();
  impl_->close_entry(name, size, crc);
}

void ZipWriter::create_dir(std::string_view path) {
  std::string name(path);
  // A trailing slash is what marks a ZIP entry as a directory: "docs" becomes "docs/", while
  // "docs/" is kept.
  if (name.empty() || (name.back() != '/' && name.back() != '\\')) name += '/';
  impl_->add_raw_entry(name, fixed_entry_info(directory_mode), {}, {}, nullptr, 0, 0,
                       version_made_by_unix_4_5, is_ascii(name) ? 0 : utf8_name_flag, {}, 0, 0);
}

// Nothing is inflated, so the checksums are passed on without being verified. An unreadable
// archive throws before anything is written, but a failure at a later entry leaves the earlier
// copies in place. Only one entry's data is held at a time.
void ZipWriter::copy_entries_raw(std::string_view archive,
                                 const std::function<bool(std::string_view)>& skip) {
  const ZipReader reader(archive);
  const auto& entries = reader.entries();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const ZipEntry& entry = entries[index];
    // An empty `skip` function copies all entries.
    if (skip && skip(entry.name)) continue;
    const RawZipEntry raw = reader.read_raw(index);
    zip_fileinfo info{};
    info.dosDate = entry.dos_date_time;
    info.internal_fa = entry.internal_attributes;
    info.external_fa = entry.external_attributes;
    // The local and central fields may hold different blocks, so each is filtered and passed on
    // separately.
    const std::string local_extra = without_zip64_block(raw.local_extra);
    const std::string central_extra = without_zip64_block(entry.extra);
    // Level 0 adds no compression bits to the flags, which keep the source's own.
    impl_->add_raw_entry(entry.name, info, local_extra, central_extra,
                         entry.comment.empty() ? nullptr : entry.comment.c_str(), entry.method, 0,
                         entry.version_made_by, entry.flags & ~data_descriptor_flag, raw.compressed,
                         entry.uncompressed_size, entry.crc32);
  }
}

void ZipWriter::finish() {
  if (!impl_->handle) return;
  errno = 0;
  detail::check_zip(impl_->handle.close(), "cannot finish the ZIP archive");
}

}  // namespace veltane::archive
