// The "net.minecraft" component patch of an instance, converted from the game's own launch JSON.
#pragma once

#include <string>
#include <string_view>

#include "services/generation.hpp"
#include "services/manifest.hpp"
#include "text/json_record.hpp"

namespace veltane::launcher_files {

// Fetches the game's launch JSON for the version and converts it; the patch as two-space pretty JSON.
std::string get_mmc_launch_json(const services::manifest::MinecraftVersion& game_version,
                                services::Generation generation, std::string_view lwjgl_version,
                                const text::Json& loader_launch_json);

// The conversion alone. A "downloads" -> "client" that is not an object, "libraries" that is not a
// list or an empty LWJGL version end with an InstallerError instead of a patch.
text::Json mmc_launch_json(const text::Json& version_document, const std::string& game_version_id,
                           std::string_view lwjgl_version, const text::Json& loader_launch_json);

}  // namespace veltane::launcher_files
