// Reads a whole file into memory; a failure is the operating system's error naming the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "files/file_descriptor.hpp"

namespace veltane::files {

std::string read_file(const std::filesystem::path& path);
// At most the first `bytes` bytes of the file (fewer when it is shorter); errors as read_file.
std::string read_head(const std::filesystem::path& path, std::size_t bytes);

// The two steps of read_file, for a caller that also needs the open file (to examine it, say); `path` only
// names the file in errors.
FileDescriptor open_for_reading(const std::filesystem::path& path);
std::string read_all(const FileDescriptor& file, const std::filesystem::path& path);

}  // namespace veltane::files
