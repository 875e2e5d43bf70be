// InstallerError: the program's one error type. It carries only the final text shown to the user.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace veltane {

class InstallerError : public std::runtime_error {
 public:
  explicit InstallerError(const std::string& message) : std::runtime_error(message) {}

  // An operating-system failure: the system's own message, like "No such file or directory (os error 2)".
  static InstallerError from_os(std::error_code code);
  // errno after a failed C call.
  static InstallerError from_errno(int error_number);
  // A std::filesystem failure: the path it was about, when it names one, and the system's message.
  static InstallerError from_filesystem(const std::filesystem::filesystem_error& error);
  // An operating-system failure about one file: "<path>: <system's message>".
  static InstallerError from_os_about(std::error_code code, const std::filesystem::path& path);
  // A JSON reading or writing failure outside HTTP fetches.
  static InstallerError from_json(const std::exception& error);
  // A ZIP library failure (minizip returns only a code).
  static InstallerError from_zip(int code, const std::string& what);
};

// Runs `call` (std::filesystem calls that throw) and turns a filesystem_error into the InstallerError that
// says the same; returns what `call` returns.
template <class Call>
auto filesystem_call(Call&& call) {
  try {
    return call();
  } catch (const std::filesystem::filesystem_error& error) {
    throw InstallerError::from_filesystem(error);
  }
}

}  // namespace veltane
