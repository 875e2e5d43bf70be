// Maven coordinates "group:artifact:version" and the repository-layout path of their jar.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltane::actions {

// "net.fabricmc:fabric-loader:0.16.9" -> "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar".
// The version is everything after the second colon. Names come from remote documents and the result is
// joined to a local folder, so InstallerError is thrown for fewer than three parts and for any name whose
// path would leave that folder: an artifact or version that is ".." or holds "/" or "\", and a group that
// is empty or starts with ".", "/" or "\" (its path would be absolute).
std::string split_artifact(std::string_view name);

// The jar of `name` below `libraries` (a Maven repository layout on disk).
std::filesystem::path library_path(const std::filesystem::path& libraries, std::string_view name);

// True when `part` can be used as one file-name component: not "..", no "/" and no "\". For versions
// fetched from a repository before they become part of a file name.
bool is_plain_path_part(std::string_view part);

}  // namespace veltane::actions
