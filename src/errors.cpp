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

InstallerError InstallerError::from_os(std::error_code code, const std::filesystem::path& path) {
  if (path.empty()) return from_os(code);
  return InstallerError(fmt::format("{}: {}", from_os(code).what(), path.string()));
}

InstallerError InstallerError::from_errno(int error_number) {
  return from_os(std::error_code(error_number, std::system_category()));
}

InstallerError InstallerError::from_errno(int error_number, const std::filesystem::path& path) {
  return from_os(std::error_code(error_number, std::system_category()), path);
}

InstallerError InstallerError::from_filesystem(const std::filesystem::filesystem_error& error) {
  return from_os(error.code(), error.path1());
}

InstallerError InstallerError::from_json(const std::exception& error) {
  return InstallerError(error.what());
}

InstallerError InstallerError::from_zip(int code, const std::string& what) {
  return InstallerError(fmt::format("zip error: {} (code {})", what, code));
}

}  // namespace veltane
