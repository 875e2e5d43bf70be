/*
 * Opens new ZIP files through minizip's default file functions, with narrow paths.
 */
#include "archive/zip_file.hpp"

namespace veltane::archive::detail {

zipFile create_zip_file(const std::filesystem::path& file) {
  return zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
}

}  // namespace veltane::archive::detail
