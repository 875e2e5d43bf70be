// Turns minizip's return codes into InstallerError.
#include "archive/zip_error.hpp"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cerrno>

namespace veltane::archive::detail {

namespace {

// The ZIP_ codes for a bad parameter, a bad archive and an internal error have the same values as
// the UNZ_ ones, so this serves reading and writing.
const char* describe(int code) {
  switch (code) {
    case UNZ_PARAMERROR:
      return "invalid parameter";
    case UNZ_BADZIPFILE:
      return "invalid ZIP archive";
    case UNZ_INTERNALERROR:
      return "internal error";
    case UNZ_CRCERROR:
      return "checksum mismatch";
    case UNZ_END_OF_LIST_OF_FILE:
      return "entry not found";
    default:
      return "failure";
  }
}

}  // namespace

void throw_zip_error(int code, const std::string& what) {
  // Saved first, because building the message strings below may change errno.
  const int error_number = errno;
  // With errno at 0 there is no OS cause to report, so the general form below is used.
  if (code == Z_ERRNO && error_number != 0) throw InstallerError::from_errno(error_number);
  throw InstallerError::from_zip(code, what + ": " + describe(code));
}

}  // namespace veltane::archive::detail
