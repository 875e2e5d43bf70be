// Reads a ZIP archive held in memory: its entries, one entry's content, or an entry's raw compressed bytes
// for copying it unchanged into another archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltane::archive {

// An entry's central directory record.
struct ZipEntry {
  std::string name;
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  // DOS date in the upper 16 bits, DOS time in the lower 16 bits.
  std::uint32_t dos_date_time = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = 0;
  std::string extra;  // central directory extra field
  std::string comment;
};

// An entry's data as stored in the archive.
struct RawZipEntry {
  std::string compressed;
  std::string local_extra;  // the local header's extra field
};

// True when ZipReader can open `archive`: its end record and central directory are readable.
bool is_zip_archive(std::string_view archive);

class ZipReader {
 public:
  static constexpr std::uint64_t unlimited = ~std::uint64_t{0};

  // `archive` is not copied and must outlive the reader. Throws InstallerError when it is not a ZIP archive.
  explicit ZipReader(std::string_view archive);
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;

  // In the order of the central directory.
  const std::vector<ZipEntry>& entries() const;
  // The index of the first entry with exactly this name.
  std::optional<std::size_t> find(std::string_view name) const;
  // The uncompressed content, its checksum verified. Encrypted entries are refused, and so is content
  // longer than `max_bytes`, whether the entry declares it or only inflates to it.
  std::string read(std::size_t index, std::uint64_t max_bytes = unlimited) const;
  // The content of the entry named `name`; InstallerError when there is none.
  std::string read(std::string_view name, std::uint64_t max_bytes = unlimited) const;
  RawZipEntry read_raw(std::size_t index) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltane::archive
