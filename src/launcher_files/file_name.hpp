// Names that come partly from remote documents and become file or entry names.
#pragma once

#include <string_view>

namespace veltane::actions {

// True for a single plain path component: not empty, not "." or "..", no "/" or "\", and no control
// character (a line feed in the instance name would add lines to instance.cfg).
bool is_plain_file_name(std::string_view name);

// Throws an InstallerError naming `what` unless `name` is a plain file name.
void require_plain_file_name(std::string_view name, std::string_view what);

}  // namespace veltane::actions
