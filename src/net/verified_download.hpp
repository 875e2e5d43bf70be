// A download checked against a published SHA-1 and size before it replaces anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "net/transfer.hpp"

namespace veltane::net {

struct ExpectedFile {
  std::string sha1;  // lower- or upper-case hexadecimal
  std::uint64_t size = 0;
};

// Streams `url` into a temporary file beside `destination`, hashing as it goes; only when both the size
// and the SHA-1 match is it renamed over the destination. A body that grows past the published size, or
// past `cap` when the published size is larger still, is cut off at once. Otherwise an InstallerError
// naming both values, and any old file stays as it was.
void download_verified(const std::string& url, const std::filesystem::path& destination,
                       const ExpectedFile& expected, const BodyLimit& cap);

// Lower-case hexadecimal SHA-1 of `bytes` (exposed for tests).
std::string sha1_hex(std::string_view bytes);

}  // namespace veltane::net
