// The system clipboard, reached through the platform's clipboard tools run as child processes.
#pragma once

#include <string_view>

namespace veltane::install::clipboard {

// Puts `text` on the clipboard with the first tool that succeeds (exit status 0). Linux: wl-copy when
// WAYLAND_DISPLAY is set, then xclip and xsel when DISPLAY is set; macOS: pbcopy. False when none can.
bool set_text(std::string_view text);

}  // namespace veltane::install::clipboard
