// LWJGL uid and major from the version the game's launch JSON names.
#include "launcher_files/lwjgl_component.hpp"

#include "errors.hpp"
#include "locales/catalogue.hpp"

namespace veltane::launcher_files {

LwjglComponent LwjglComponent::from_version(std::string_view version) {
  if (version.empty()) throw InstallerError(locales::translate("mmc.error.lwjgl_without_version"));
  LwjglComponent component;
  component.version = std::string(version);
  // The first byte, not the first code point: LWJGL versions are ASCII, and "3" is all that matters.
  component.major = std::string(version.substr(0, 1));
  component.uid = component.major == "3" ? "org.lwjgl3" : "org.lwjgl";
  return component;
}

}  // namespace veltane::launcher_files
