// File name checks for names built from remote values.
#include "actions/file_name.hpp"

#include <algorithm>
#include <string>

#include "errors.hpp"

namespace veltane::actions {

// Accepts a name only if it can stand as one path component: not empty, not "." or "..", and
// without slashes, backslashes or control bytes. require_plain_file_name turns a refusal into an
// InstallerError.
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
  });
}

void require_plain_file_name(std::string_view name, std::string_view what) {
  if (!is_plain_file_name(name)) {
    std::string shown;
    // Control bytes become "?" so the message stays on one line; "a\nb" is shown as "a?b".
    for (char c : name) {
      auto byte = static_cast<unsigned char>(c);
      shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    throw InstallerError("Refusing to use \"" + shown + "\" as the " + std::string(what) +
                         ": it must be a single plain file name");
  }
}

}  // namespace veltane::actions
