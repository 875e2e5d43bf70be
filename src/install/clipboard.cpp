#include "install/clipboard.hpp"

#include "os/clipboard.hpp"

namespace veltane::actions::clipboard {

bool set_text(std::string_view text) {
  return os::copy_to_clipboard(text);
}

}  // namespace veltane::actions::clipboard
