// Raw deflate (RFC 1951, no zlib or gzip wrapper), as ZIP entries store it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veltane::archive {

// Deflates data that arrives in pieces; the output is the same as raw_deflate of the pieces joined.
class RawDeflater {
 public:
  using Output = std::function<void(std::string_view compressed)>;

  RawDeflater(int level, Output output);
  ~RawDeflater();
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  void add(std::string_view data);
  // Ends the stream: the last compressed bytes go out.
  void finish();

 private:
  struct Stream;
  void run(std::string_view data, bool last);

  std::unique_ptr<Stream> stream_;
  Output output_;
};

std::string raw_deflate(std::string_view data, int level);
std::uint32_t crc32_of(std::string_view data);
// The CRC-32 of the bytes before (`crc`) followed by `data`; crc32_of(a + b) == crc32_update(crc32_of(a), b).
std::uint32_t crc32_update(std::uint32_t crc, std::string_view data);

}  // namespace veltane::archive
