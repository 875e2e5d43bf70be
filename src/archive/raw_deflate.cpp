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

}  // namespace

// zlib's internal state points back to its z_stream, so the struct must stay at one address; the
// heap allocation provides that.
struct RawDeflater::Stream {
  z_stream z{};
};

RawDeflater::RawDeflater(int level, Output output)
    : stream_(std::make_unique<Stream>()), output_(std::move(output)) {
  // Negative window bits select raw deflate, without the zlib header and checksum.
  if (deflateInit2(&stream_->z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw InstallerError("cannot start the deflate compressor");
  }
}

RawDeflater::~RawDeflater() {
  // Also frees the state when finish() was not reached; output still pending in zlib is dropped.
  deflateEnd(&stream_->z);
}

void RawDeflater::add(std::string_view data) {
  while (!data.empty()) {
    // With a 32-bit uInt, 5,000,000,000 bytes go through as 4,294,967,295 and then 705,032,705.
    const std::size_t take = std::min(data.size(), slice);
    run(data.substr(0, take), false);
    data.remove_prefix(take);
  }
}

void RawDeflater::finish() {
  run({}, true);
}

// Passes one slice to zlib and hands each filled part of the buffer to output_. With `last` it
// repeats until zlib reports the end of the stream.
void RawDeflater::run(std::string_view data, bool last) {
  z_stream* stream = &stream_->z;
  // zlib's input pointer is not const-qualified but is never written through.
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream->avail_in = static_cast<uInt>(data.size());
  char buffer[64 * 1024];
  int result = Z_OK;
  do {
    stream->next_out = reinterpret_cast<Bytef*>(buffer);
    stream->avail_out = sizeof buffer;
    result = deflate(stream, last ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR is not a failure here: if the previous round exactly filled the buffer and
    // nothing is left, zlib returns it with no output and the loop ends.
    if (result == Z_STREAM_ERROR) throw InstallerError("deflate compressor failure");
    const std::size_t produced = sizeof buffer - stream->avail_out;
    if (produced > 0) output_(std::string_view(buffer, produced));
    // Without Z_FINISH, zlib is done with the input once it leaves output space unused.
  } while (last ? result != Z_STREAM_END : stream->avail_out == 0);
}

std::string raw_deflate(std::string_view data, int level) {
  std::string output;
  RawDeflater deflater(level, [&output](std::string_view compressed) { output.append(compressed); });
  deflater.add(data);
  deflater.finish();
  return output;
}

std::uint32_t crc32_of(std::string_view data) {
  return crc32_update(static_cast<std::uint32_t>(crc32_z(0L, Z_NULL, 0)), data);
}

// Continues a running checksum: crc32_update(crc32_of("ab"), "c") equals crc32_of("abc").
std::uint32_t crc32_update(std::uint32_t crc, std::string_view data) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

}  // namespace veltane::archive
