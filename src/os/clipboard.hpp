// The system clipboard.
#pragma once

#include <string_view>

namespace veltane::os {

// Puts UTF-8 `text` on the clipboard. Linux: the first clipboard tool that succeeds (exit status 0),
// wl-copy when WAYLAND_DISPLAY is set, then xclip and xsel when DISPLAY is set; macOS: pbcopy; Windows:
// the clipboard itself. False when none can.
bool copy_to_clipboard(std::string_view text);

}  // namespace veltane::os
