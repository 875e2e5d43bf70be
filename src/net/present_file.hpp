// Whether a file already at a download's destination is the one the service publishes, so that it can
// stay as it is instead of being downloaded again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "net/checksum.hpp"

namespace veltane::net {

// True when `path` is a regular file, not a link (a download replaces a link rather than writing through
// it), of `size` bytes when a size is given, whose digest is `checksum`. Anything that cannot be read
// counts as not matching: the file is then downloaded as if it were absent.
bool present_file_matches(const std::filesystem::path& path, const Checksum& checksum,
                          std::optional<std::uint64_t> size = std::nullopt);

}  // namespace veltane::net
