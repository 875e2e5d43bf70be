// After a server update: the libraries the replaced installation had written that nothing uses any more.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltane::install {

// The entries of `old_class_path` (the replaced installation's, which its installer wrote) that neither
// `new_class_path` nor any of `still_used` (the other launch archives in the folder) names, and that are
// files below "libraries/" (no absolute path, no "..", "." or empty component, no backslash): a path the
// installer would never have written is never taken for one it did. In the old order, each once.
std::vector<std::string> obsolete_libraries(const std::vector<std::string>& old_class_path,
                                            const std::vector<std::string>& new_class_path,
                                            const std::vector<std::vector<std::string>>& still_used);

// Removes each entry (relative to `server_dir`) and then the folders below "libraries" that this left
// empty. A file that is already gone, or that cannot be removed, is left to the admin: the new
// installation is complete either way.
void remove_libraries(const std::filesystem::path& server_dir, const std::vector<std::string>& entries);

}  // namespace veltane::install
