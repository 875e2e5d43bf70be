// Fixed settings with environment overrides: the service base addresses and network limits.
#pragma once

#include <chrono>
#include <string>

namespace veltane::settings {

// Base addresses: scheme + host (+ port), no trailing "/". A value that is not an http(s) base
// address fails with an InstallerError naming the variable.
std::string meta_url();           // VELTANE_META_URL, default https://meta.veltanemc.net
std::string manifest_url();       // VELTANE_MANIFEST_URL, default https://versions.veltanemc.net
std::string maven_url();          // VELTANE_MAVEN_URL, default https://maven.veltanemc.net
std::string maven_release_url();  // maven_url() + "/releases"
// maven_release_url() + "/": the release repository as a library "url" in the files launchers read,
// which append the artifact's path to it as it stands.
std::string maven_release_library_url();
std::string libraries_url();  // VELTANE_LIBRARIES_URL, default https://libraries.minecraft.net

std::chrono::seconds connect_timeout();  // VELTANE_CONNECT_TIMEOUT, default 30
std::chrono::seconds stall_timeout();    // VELTANE_STALL_TIMEOUT, default 60

inline constexpr const char* standard_libraries_page = "https://modrinth.com/mod/veltane-standard-libraries";
inline constexpr const char* user_agent = "veltane-installer/" VELTANE_VERSION;  // the version from CMake

}  // namespace veltane::settings
