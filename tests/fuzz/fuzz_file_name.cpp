// The plain file name check, the printable form of service text and the library paths built from
// Maven names: whatever a service sends, an accepted name is one harmless component and printed text
// holds no control character.
#include <string>

#include "errors.hpp"
#include "files/file_name.hpp"
#include "fuzz_check.hpp"
#include "services/maven_coordinates.hpp"
#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace {

using veltane::fuzz::check;

// Feeds the same fuzz input to three independent checks: as a file name, as text to print and as a
// Maven name. A rejected name ends its check quietly, while an accepted one must keep every stated
// property or the run aborts. The control character test is written out here, so the code under
// test is not measured by its own rule.
bool is_control_byte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

bool holds_control(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (is_control_byte(byte)) return true;
    // U+0080 to U+009F take two bytes in UTF-8: C2 85 is a control character, C2 A0 is not.
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[at + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

void check_name(std::string_view name) {
  if (!files::is_plain_file_name(name)) return;
  check(!name.empty() && name != "." && name != "..", "a plain name is a name of its own");
  // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before it.
  check(name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos, "no separator, no NUL");
  check(!holds_control(name), "no control character");
  check(veltane::text::is_valid_utf8(name), "valid UTF-8");
  check(name.size() <= files::max_file_name_bytes, "fits a file system's name");
}

void check_printable(std::string_view text) {
  const std::string shown = veltane::text::printable(text);
  check(veltane::text::is_valid_utf8(shown), "printed text is valid UTF-8");
  check(!holds_control(shown), "printed text holds no control character");
  // The converse property: without it, a printable() that returned nothing at all would pass.
  if (veltane::text::is_valid_utf8(text) && !holds_control(text)) check(shown == text, "plain text is kept");
}

void check_library_path(std::string_view name) {
  std::string path;
  try {
    path = veltane::services::split_artifact(name);
  } catch (const veltane::InstallerError&) {
    return;
  }
  check(!path.empty() && path.front() != '/', "a relative path");
  // For "a/b.jar" this checks "a", then "b.jar", where substr cuts the oversized count at the end.
  // A doubled or trailing slash yields an empty component, which is checked too.
  for (std::size_t start = 0;;) {
    const auto slash = path.find('/', start);
    const std::string_view component = std::string_view(path).substr(start, slash - start);
    check(files::is_plain_file_name(component), "every component is a plain file name");
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = veltane::fuzz::as_text(data, size);
  check_name(text);
  check_printable(text);
  check_library_path(text);
  return 0;
}
