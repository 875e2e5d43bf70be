// File name checks for names built from remote values.
#include "launcher_files/file_name.hpp"

#include <algorithm>
#include <string>

#include "errors.hpp"
#include "launcher_files/version_entry_name.hpp"

namespace veltane::actions {

// Checks that a name can serve as a single file name, by the path component rule plus a ban on
// control bytes, and turns a refusal into an InstallerError.
bool is_plain_file_name(std::string_view name) {
  return is_plain_path_component(name) && std::none_of(name.begin(), name.end(), [](char c) {
           auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7F;
         });
}

void require_plain_file_name(std::string_view name, std::string_view what) {
  if (!is_plain_file_name(name)) {
    std::string shown;
    for (char c : name) {
      auto byte = static_cast<unsigned char>(c);
      // Control bytes show as "?", so a line feed cannot split the message; bytes from 0x80 up
      // stay as they are.
      shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    throw InstallerError("Refusing to use \"" + shown + "\" as the " + std::string(what) +
                         ": it must be a single plain file name");
  }
}

}  // namespace veltane::actions
