// The launcher profile's icon: the embedded logo as a data URL.
#pragma once

#include <string>
#include <string_view>

namespace veltane::launcher_files {

// Standard-alphabet Base64 (RFC 4648) without "=" padding, the form the launcher accepts in data URLs.
std::string base64_unpadded(std::string_view bytes);

// "data:image/png;base64," followed by the unpadded Base64 of the embedded logo.
std::string get_icon_string();

}  // namespace veltane::launcher_files
