// Maven coordinates "group:artifact:version" and the repository-layout path of their jar.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltane::services {

// "net.fabricmc:fabric-loader:0.16.9" -> "net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar".
// The version is everything after the second colon. Names come from remote documents and the result is
// joined to a local folder, so InstallerError is thrown for fewer than three parts and unless every
// folder of the path (each "."-separated part of the group, the artifact, the version) and the jar's
// name are plain file names (files/file_name.hpp): empty parts, "..", separators and controls are refused.
std::string split_artifact(std::string_view name);

// The jar of `name` below `libraries` (a Maven repository layout on disk).
std::filesystem::path library_path(const std::filesystem::path& libraries, std::string_view name);

}  // namespace veltane::services
