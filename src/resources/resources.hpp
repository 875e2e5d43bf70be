// Files compiled into the program (see cmake/Embed.cmake): the logo and the server launcher archive.
#pragma once

#include <string_view>

namespace veltane::resources {

// The project's logo, a 512x512 RGB PNG.
extern const std::string_view logo_png;
// The server launcher archive (a multi-release jar built from src/resources/server_launcher).
extern const std::string_view server_launcher_jar;

}  // namespace veltane::resources
