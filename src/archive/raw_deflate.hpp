// Raw deflate (RFC 1951, no zlib or gzip wrapper) of a whole buffer, as ZIP entries store it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veltane::archive {

std::string raw_deflate(std::string_view data, int level);
std::uint32_t crc32_of(std::string_view data);

}  // namespace veltane::archive
