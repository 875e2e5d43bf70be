// minizip's stdio functions, opened by wide (UTF-16) path. Not minizip's own Win32 functions: those open
// without sharing, and the file is already open as an AtomicFile's temporary file.
#include <stdio.h>

#include "archive/zip_file.hpp"

namespace veltane::archive::detail {
namespace {

voidpf ZCALLBACK open_wide(voidpf, const void* filename, int mode) {
  const wchar_t* how = nullptr;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
    how = L"rb";
  else if ((mode & ZLIB_FILEFUNC_MODE_EXISTING) != 0)
    how = L"r+b";
  else if ((mode & ZLIB_FILEFUNC_MODE_CREATE) != 0)
    how = L"wb";
  if (filename == nullptr || how == nullptr) return nullptr;
  return _wfopen(static_cast<const wchar_t*>(filename), how);
}

}  // namespace

zipFile create_zip_file(const std::filesystem::path& file) {
  zlib_filefunc64_def functions{};
  fill_fopen64_filefunc(&functions);
  functions.zopen64_file = &open_wide;
  return zipOpen2_64(file.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
}

}  // namespace veltane::archive::detail
