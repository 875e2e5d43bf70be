// Reads a whole file into memory; a failure is the operating system's error naming the file.
#pragma once

#include <filesystem>
#include <string>

namespace veltane::fs {

std::string read_file(const std::filesystem::path& path);

}  // namespace veltane::fs
