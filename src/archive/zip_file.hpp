// Opening a ZIP file for writing by path, the platform's way (the Windows form takes wide paths).
#pragma once

#include <minizip/zip.h>

#include <filesystem>

namespace veltane::archive::detail {

// A new ZIP file at `file` (replacing what is there), or null with errno set.
zipFile create_zip_file(const std::filesystem::path& file);

}  // namespace veltane::archive::detail
