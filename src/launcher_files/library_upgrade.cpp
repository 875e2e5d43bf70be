// Library upgrade patches, written as text in the launcher's own compact layout.
#include "launcher_files/library_upgrade.hpp"

#include <algorithm>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "text/json_text.hpp"

namespace veltane::launcher_files {

LibraryComponent LibraryComponent::from_name(std::string_view name) {
  auto first = name.find(':');
  auto last = name.rfind(':');
  if (first == std::string_view::npos || first == last) {
    throw InstallerError(
        locales::translate("mmc.error.not_a_library_upgrade", {{"name", std::string(name)}}));
  }
  LibraryComponent component;
  component.artifact = std::string(name.substr(first + 1, last - first - 1));
  component.uid = std::string(name.substr(0, last));
  std::replace(component.uid.begin(), component.uid.end(), ':', '.');
  component.version = std::string(name.substr(last + 1));
  return component;
}

std::string library_upgrade_patch(const services::meta::ProfileJsonLibrary& library,
                                  const LibraryComponent& component) {
  // Values come from the loader service: quoted and escaped so a quote in a name cannot break the JSON.
  return "{\"formatVersion\": 1, \"libraries\": [{\"name\": " + text::json_string(library.name) +
         ",\"url\": " + text::json_string(library.url) +
         "}], \"name\": " + text::json_string(component.artifact) +
         ", \"type\": \"release\", \"uid\": " + text::json_string(component.uid) +
         ", \"version\": " + text::json_string(component.version) + "}";
}

}  // namespace veltane::launcher_files
