// Reads a whole file into memory, reporting the operating system's error.
#pragma once

#include <filesystem>
#include <string>

namespace veltane::fs {

std::string read_file(const std::filesystem::path& path);

}  // namespace veltane::fs
