// The plain file name check for names from services.
#include "files/file_name.hpp"

#include <algorithm>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace veltane::files {

namespace {

bool is_c0_or_del(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20,
  // refusing every non-ASCII name.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// C1 controls (U+0080-U+009F) are C2 80 - C2 9F in well-formed UTF-8.
bool holds_c1_control(std::string_view name) {
  // Adding to the index, rather than subtracting from the size, keeps an empty name from wrapping
  // around.
  for (std::size_t at = 0; at + 1 < name.size(); ++at) {
    if (static_cast<unsigned char>(name[at]) == 0xC2 && static_cast<unsigned char>(name[at + 1]) <= 0x9F &&
        static_cast<unsigned char>(name[at + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Gives the catalogue key of the first problem found, so the order decides which one is reported.
// The views point to string literals and stay valid.
std::optional<std::string_view> problem_key(std::string_view name, std::size_t added_bytes) {
  if (name.empty()) return "files.problem.empty";
  if (name == "." || name == "..") return "files.problem.dots";
  if (name.find_first_of("/\\") != std::string_view::npos) return "files.problem.separator";
  if (std::any_of(name.begin(), name.end(), is_c0_or_del)) return "files.problem.control_character";
  if (!text::is_valid_utf8(name)) return "files.problem.not_utf8";
  // Comes after the UTF-8 check because the byte pair is sure to mean a C1 control only in
  // well-formed text.
  if (holds_c1_control(name)) return "files.problem.control_character";
  // Shown nowhere, they make a name look like another (U+202E reverses what follows it).
  if (text::holds_format_character(name)) return "files.problem.format_character";
  if (name.size() > max_file_name_bytes) return "files.problem.too_long";
  // The check before keeps this unsigned subtraction from wrapping. A 250-byte name leaves 5:
  // ".json" fits, 6 added bytes do not.
  if (added_bytes > max_file_name_bytes - name.size()) return "files.problem.too_long_with_suffix";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> file_name_problem(std::string_view name, std::size_t added_bytes) {
  const auto key = problem_key(name, added_bytes);
  if (!key) return std::nullopt;
  return locales::translate(*key);
}

bool is_plain_file_name(std::string_view name, std::size_t added_bytes) {
  // Asks for the key alone, so no message is translated.
  return !problem_key(name, added_bytes);
}

void require_plain_file_name(std::string_view name, std::string_view what, std::size_t added_bytes) {
  if (const auto problem = file_name_problem(name, added_bytes)) {
    throw InstallerError(locales::translate(
        "files.error.not_a_file_name",
        {{"what", locales::translate(what)}, {"name", text::printable(name)}, {"problem", *problem}}));
  }
}

}  // namespace veltane::files
