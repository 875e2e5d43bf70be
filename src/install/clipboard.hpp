// The system clipboard (see os/clipboard.hpp).
#pragma once

#include <string_view>

#include "os/clipboard.hpp"

namespace veltane::install::clipboard {

// Puts `text` on the clipboard; why not when that cannot be done (see os::copy_to_clipboard).
os::ClipboardResult set_text(std::string_view text);

}  // namespace veltane::install::clipboard
