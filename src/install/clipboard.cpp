/*
 * Hands the text to the os layer and returns its result unchanged.
 */
#include "install/clipboard.hpp"

#include "os/clipboard.hpp"

namespace veltane::install::clipboard {

os::ClipboardResult set_text(std::string_view text) {
  return os::copy_to_clipboard(text);
}

}  // namespace veltane::install::clipboard
