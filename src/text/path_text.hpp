// Paths as UTF-8 text for messages and JSON: file names are bytes on Linux and need not be valid UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltane::text {

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal invalid subpart).
std::string lossy_utf8(std::string_view bytes);

// The path as given (not made absolute), as lossy UTF-8 text.
std::string path_text(const std::filesystem::path& path);

}  // namespace veltane::text
