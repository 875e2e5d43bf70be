// The ZIP reader over arbitrary bytes: listing, reading and raw reading of every entry. An InstallerError
// is the only allowed failure; what is read must agree with the central directory.
#include <zlib.h>

#include <string>

#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "fuzz_check.hpp"

namespace {

using veltane::InstallerError;
using veltane::archive::ZipReader;
using veltane::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view archive = veltane::fuzz::as_text(data, size);
  std::optional<ZipReader> reader;
  try {
    reader.emplace(archive);
  } catch (const InstallerError&) {
    return 0;
  }
  const auto& entries = reader->entries();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto& entry = entries[index];
    const auto found = reader->find(entry.name);
    check(found && *found <= index && entries[*found].name == entry.name,
          "find gives the first entry of a name");
    try {
      const std::string content = reader->read(index);
      check(content.size() == entry.uncompressed_size, "the content has the recorded size");
      const auto crc =
          crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
      check(crc == entry.crc32, "the content has the recorded checksum");
    } catch (const InstallerError&) {
    }
    try {
      const auto raw = reader->read_raw(index);
      check(raw.compressed.size() == entry.compressed_size, "the raw data has the recorded size");
    } catch (const InstallerError&) {
    }
  }
  check(!reader->find("\x01no such entry\x02"), "an absent name is not found");
  return 0;
}
