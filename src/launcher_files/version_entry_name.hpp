// Names of the folders below the launcher's "versions" folder.
#pragma once

#include <string_view>

namespace veltane::actions {

// True for a single plain path component: not empty, no "/" or "\", not "." or "..". Version names
// come from remote documents and one such folder is deleted recursively, so nothing else may pass.
constexpr bool is_plain_path_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace veltane::actions
