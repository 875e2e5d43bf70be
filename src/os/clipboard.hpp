// The system clipboard.
#pragma once

#include <string_view>

namespace veltane::os {

enum class ClipboardResult {
  copied,
  no_display,  // neither WAYLAND_DISPLAY nor DISPLAY is set: no clipboard to reach
  no_tool,     // none of the clipboard tools is installed
  failed,      // a tool ran (or the system's clipboard was asked) and failed
};

// Puts UTF-8 `text` on the clipboard. Linux: the first clipboard tool that succeeds (exit status 0),
// wl-copy when WAYLAND_DISPLAY is set, then xclip and xsel when DISPLAY is set; macOS: pbcopy; Windows:
// the clipboard itself. Says why when none can.
ClipboardResult copy_to_clipboard(std::string_view text);

}  // namespace veltane::os
