// Paths inside a folder, written the way archives and manifests store them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace veltane::files {

// `file` relative to `folder`, compared component by component, with "/" between components and every
// "\" turned into "/". InstallerError when `file` does not lie under `folder`; nothing when the relative
// path is not valid UTF-8 (it cannot be written into a manifest or JSON).
std::optional<std::string> portable_relative_path(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder);

}  // namespace veltane::files
