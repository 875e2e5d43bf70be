// Conversions of library and operating-system failures into InstallerError.
#include "errors.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace veltane {

InstallerError InstallerError::from_os(std::error_code code) {
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return InstallerError(fmt::format("{} (os error {})", code.message(), code.value()));
  }
  return InstallerError(code.message());
}

InstallerError InstallerError::from_errno(int error_number) {
  return from_os(std::error_code(error_number, std::system_category()));
}

InstallerError InstallerError::from_filesystem(const std::filesystem::filesystem_error& error) {
  if (error.path1().empty()) return from_os(error.code());
  return from_os_about(error.code(), error.path1());
}

InstallerError InstallerError::from_os_about(std::error_code code, const std::filesystem::path& path) {
  // The path's bytes as they are: the front end makes every printed text safe for the terminal.
  return InstallerError(fmt::format("{}: {}", path.native(), from_os(code).what()));
}

InstallerError InstallerError::from_json(const std::exception& error) {
  return InstallerError(error.what());
}

InstallerError InstallerError::from_zip(int code, const std::string& what) {
  return InstallerError(fmt::format("zip error: {} (code {})", what, code));
}

}  // namespace veltane
