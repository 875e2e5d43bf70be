// Turns minizip's return codes into InstallerError. ZIP_ERRNO means an OS call failed: callers clear errno
// before the minizip call so that the cause found afterwards is that call's own.
#pragma once

#include <string>

#include "errors.hpp"

namespace veltane::archive::detail {

[[noreturn]] void throw_zip_error(int code, const std::string& what);

// Throws when `code` is negative (a failure in both zip.h and unzip.h).
inline void check_zip(int code, const std::string& what) {
  if (code < 0) throw_zip_error(code, what);
}

}  // namespace veltane::archive::detail
