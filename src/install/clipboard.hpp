// The system clipboard (see os/clipboard.hpp).
#pragma once

#include <string_view>

namespace veltane::install::clipboard {

// Puts `text` on the clipboard; false when that cannot be done (see os::copy_to_clipboard).
bool set_text(std::string_view text);

}  // namespace veltane::install::clipboard
