// Reads a whole file into memory; a failure is the operating system's error naming the file.
#pragma once

#include <filesystem>
#include <string>

#include "files/file_descriptor.hpp"

namespace veltane::files {

std::string read_file(const std::filesystem::path& path);

// The two steps of read_file, for a caller that also needs the open file (to examine it, say); `path` only
// names the file in errors.
FileDescriptor open_for_reading(const std::filesystem::path& path);
std::string read_all(const FileDescriptor& file, const std::filesystem::path& path);

}  // namespace veltane::files
