// Replacing an existing file's contents so that a crash or a full disk never leaves it half written.
#pragma once

#include <filesystem>
#include <string_view>

namespace veltane::actions {

// Writes `contents` to a temporary file beside `file` (with `file`'s permission bits) and renames it
// over `file`. A symbolic link keeps pointing at the file it named; the file it names is replaced.
// On failure the temporary file is removed, `file` is unchanged and an InstallerError carries the
// system's message.
void replace_file_contents(const std::filesystem::path& file, std::string_view contents);

}  // namespace veltane::actions
