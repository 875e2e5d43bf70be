// Instance templates and their placeholder substitution.
#include "launcher_files/instance_templates.hpp"

#include <exception>

#include "errors.hpp"
#include "text/json_text.hpp"

namespace veltane::launcher_files {
namespace {

// Holds the texts of an instance as templates and fills their ${...} placeholders by plain text
// replacement. Each function copies its template into a string and passes it through replace_all
// once per placeholder. Values bound for the two JSON templates are escaped first, because their
// placeholders sit inside JSON strings; the instance.cfg value goes in as it is. component_list
// parses the finished text, so the text and the parsed form come from the same substitution.
constexpr std::string_view component_list_template = R"({
    "components": [
        {
            "cachedName": "LWJGL ${lwjgl_major_ver}",
            "cachedVersion": "${lwjgl_version}",
            "cachedVolatile": true,
            "dependencyOnly": true,
            "uid": "${lwjgl_uid}",
            "version": "${lwjgl_version}"
        },
        {
            "cachedName": "Minecraft",
            "cachedRequires": [
                {
                    "suggests": "${lwjgl_version}",
                    "uid": "${lwjgl_uid}"
                }
            ],
            "cachedVersion": "${mc_version}",
            "important": true,
            "uid": "net.minecraft",
            "version": "${mc_version}"
        },
        {
            "cachedName": "Intermediary Mappings",
            "cachedRequires": [
                {
                    "equals": "${mc_version}",
                    "uid": "net.minecraft"
                }
            ],
            "cachedVersion": "${intermediary_ver}",
            "dependencyOnly": true,
            "uid": "net.fabricmc.intermediary",
            "version": "${mc_version}"
        },
        {
            "cachedName": "${loader_name}",
            "cachedRequires": [
                {
                    "uid": "net.fabricmc.intermediary"
                }
            ],
            "cachedVersion": "${loader_version}",
            "uid": "${loader_uid}",
            "version": "${loader_version}"
        }
    ],
    "formatVersion": 1
})";

// The library name is joined from two placeholders: "a:b" and "1.20.1" give "a:b:1.20.1". The raw
// string closes on a line of its own, which gives the text its final line feed.
constexpr std::string_view intermediary_patch_template = R"({
    "formatVersion": 1,
    "libraries": [
        {
            "name": "${intermediary_maven}:${intermediary_ver}",
            "url": "${library_url}"
        }
    ],
    "name": "Intermediary Mappings",
    "requires": [
        {
            "equals": "${mc_version}",
            "uid": "net.minecraft"
        }
    ],
    "type": "release",
    "uid": "net.fabricmc.intermediary",
    "version": "${intermediary_ver}"
}
)";

// Each \\\" in the source puts a backslash and a quote into the file, so the quotes inside the
// ModDownloadLoaders and Env values arrive there escaped.
constexpr std::string_view instance_cfg_template =
    "InstanceType=OneSix\n"
    "MCLaunchMethod=LauncherPart\n"
    "iconKey=veltane\n"
    "name=${profile_name}\n"
    "OverrideModDownloadLoaders=true\n"
    "ModDownloadLoaders=[\\\"veltane\\\", \\\"legacy-fabric\\\", \\\"babric\\\"]\n"
    "OverrideEnv=true\n"
    "Env={\\\"__GL_THREADED_OPTIMIZATIONS\\\":\\\"0\\\"}";

}  // namespace

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
  // The search resumes behind the inserted value. Replacing "a" with "aa" therefore ends after one
  // step per original "a", where searching from the same place would never finish. The placeholder
  // must not be empty, since an empty text is found at every position.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string component_list_text(const ComponentListValues& values) {
  std::string text(component_list_template);
  // The order matters only if a value held a later placeholder; it is kept as documented.
  text = replace_all(std::move(text), "${mc_version}", text::json_string_content(values.mc_version));
  // This fills just the cachedVersion of the mappings component; its "version" and its "equals"
  // requirement take the game version instead.
  text =
      replace_all(std::move(text), "${intermediary_ver}", text::json_string_content(values.intermediary_ver));
  text = replace_all(std::move(text), "${loader_version}", text::json_string_content(values.loader_version));
  text = replace_all(std::move(text), "${loader_name}", text::json_string_content(values.loader_name));
  text = replace_all(std::move(text), "${loader_uid}", text::json_string_content(values.loader_uid));
  // Fills three places, the LWJGL component's two version members and the "suggests" of the
  // Minecraft component, which keeps them in agreement.
  text = replace_all(std::move(text), "${lwjgl_version}", text::json_string_content(values.lwjgl_version));
  text =
      replace_all(std::move(text), "${lwjgl_major_ver}", text::json_string_content(values.lwjgl_major_ver));
  text = replace_all(std::move(text), "${lwjgl_uid}", text::json_string_content(values.lwjgl_uid));
  return text;
}

text::Json component_list(const ComponentListValues& values) {
  try {
    return text::parse_json_strict(component_list_text(values));
  } catch (const std::exception& error) {
    // Whatever the substitution or the parser throws as a std::exception leaves as an
    // InstallerError, the type the rest of the installer's code catches.
    throw InstallerError::from_json(error);
  }
}

std::string intermediary_patch(std::string_view mc_version, std::string_view intermediary_ver,
                               std::string_view intermediary_maven, std::string_view library_url) {
  std::string text(intermediary_patch_template);
  // The replacements run one after another over the whole text, so a placeholder contained in an
  // earlier value would be filled by a later step.
  text = replace_all(std::move(text), "${library_url}", text::json_string_content(library_url));
  text = replace_all(std::move(text), "${mc_version}", text::json_string_content(mc_version));
  text = replace_all(std::move(text), "${intermediary_ver}", text::json_string_content(intermediary_ver));
  text = replace_all(std::move(text), "${intermediary_maven}", text::json_string_content(intermediary_maven));
  return text;
}

std::string instance_cfg(std::string_view profile_name) {
  // No escaping happens here: a line feed in profile_name would start a new line in instance.cfg,
  // so the name must be free of them.
  return replace_all(std::string(instance_cfg_template), "${profile_name}", profile_name);
}

}  // namespace veltane::launcher_files
