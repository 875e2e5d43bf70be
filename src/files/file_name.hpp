// The one check for text from a service that becomes a component of a path (a version folder, a
// library's folders and jar, an instance, a patch file): it must name exactly one plain file.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace veltane::files {

// What file systems accept as one name, in bytes.
inline constexpr std::size_t max_file_name_bytes = 255;

// Why `name` cannot be one plain file name, in the current language and worded (in English) to follow "it":
// "is empty", "is \".\" or \"..\"", "holds a path separator", "holds a control character", "is not valid
// UTF-8", "is longer than 255 bytes", "makes a file name longer than 255 bytes"; nothing when it can.
// `added_bytes` counts the text that is added to the name to make the file name (".json", "wendle-" and
// ".jar"), which must fit in the limit too. The whole view is checked: a NUL inside it, which C calls would
// take as the end of the path, is a control character.
std::optional<std::string> file_name_problem(std::string_view name, std::size_t added_bytes = 0);

bool is_plain_file_name(std::string_view name, std::size_t added_bytes = 0);

// InstallerError "The <what> "<name>" from the service cannot be used as a file name: it <problem>."
// unless `name` is a plain file name, with the name's control characters escaped. `what` is a catalogue key
// ("files.subject.instance_name").
void require_plain_file_name(std::string_view name, std::string_view what, std::size_t added_bytes = 0);

}  // namespace veltane::files
