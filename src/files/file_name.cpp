// The plain file name check for names from services.
#include "files/file_name.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "errors.hpp"
#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace veltane::files {

namespace {

bool is_c0_or_del(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// C1 controls (U+0080-U+009F) are C2 80 - C2 9F in well-formed UTF-8.
bool holds_c1_control(std::string_view name) {
  for (std::size_t at = 0; at + 1 < name.size(); ++at) {
    if (static_cast<unsigned char>(name[at]) == 0xC2 && static_cast<unsigned char>(name[at + 1]) <= 0x9F &&
        static_cast<unsigned char>(name[at + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string_view> file_name_problem(std::string_view name, std::size_t added_bytes) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is \".\" or \"..\"";
  if (name.find_first_of("/\\") != std::string_view::npos) return "holds a path separator";
  if (std::any_of(name.begin(), name.end(), is_c0_or_del)) return "holds a control character";
  if (!text::is_valid_utf8(name)) return "is not valid UTF-8";
  if (holds_c1_control(name)) return "holds a control character";
  if (name.size() > max_file_name_bytes) return "is longer than 255 bytes";
  if (added_bytes > max_file_name_bytes - name.size()) return "makes a file name longer than 255 bytes";
  return std::nullopt;
}

bool is_plain_file_name(std::string_view name, std::size_t added_bytes) {
  return !file_name_problem(name, added_bytes);
}

void require_plain_file_name(std::string_view name, std::string_view what, std::size_t added_bytes) {
  if (const auto problem = file_name_problem(name, added_bytes)) {
    throw InstallerError(fmt::format("The {} \"{}\" from the service cannot be used as a file name: it {}.",
                                     what, text::printable(name), *problem));
  }
}

}  // namespace veltane::files
