// Raw deflate through zlib.
#include "archive/raw_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "errors.hpp"

namespace veltane::archive {

namespace {

// zlib's counters are 32-bit; large buffers go through in slices.
constexpr std::size_t slice = std::numeric_limits<uInt>::max();

class DeflateStream {
 public:
  explicit DeflateStream(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw InstallerError("cannot start the deflate compressor");
    }
  }
  ~DeflateStream() { deflateEnd(&stream_); }
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

std::string raw_deflate(std::string_view data, int level) {
  DeflateStream deflater(level);
  z_stream* stream = deflater.get();
  std::string output;
  char buffer[64 * 1024];
  int result = Z_OK;
  do {
    if (stream->avail_in == 0 && !data.empty()) {
      const std::size_t take = std::min(data.size(), slice);
      // zlib's input pointer is not const-qualified but is never written through.
      stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      stream->avail_in = static_cast<uInt>(take);
      data.remove_prefix(take);
    }
    stream->next_out = reinterpret_cast<Bytef*>(buffer);
    stream->avail_out = sizeof buffer;
    result = deflate(stream, data.empty() ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) throw InstallerError("deflate compressor failure");
    output.append(buffer, sizeof buffer - stream->avail_out);
  } while (result != Z_STREAM_END);
  return output;
}

std::uint32_t crc32_of(std::string_view data) {
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  return static_cast<std::uint32_t>(crc);
}

}  // namespace veltane::archive
