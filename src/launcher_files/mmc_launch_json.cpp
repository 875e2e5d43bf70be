// Launch JSON conversion: what MultiMC / PrismLauncher need from the game's version document.
#include "launcher_files/mmc_launch_json.hpp"

#include "errors.hpp"
#include "launcher_files/lwjgl_component.hpp"
#include "locales/catalogue.hpp"

namespace veltane::launcher_files {
namespace {

using text::Json;

// Missing members are written as null, not treated as failures.
Json member_or_null(const Json& document, std::string_view key) {
  auto it = document.find(key);
  return it == document.end() ? Json(nullptr) : *it;
}

// Takes find_member's result as it is: a null pointer or a value that is not a string counts as no
// match. The type check must come first, because get_ref throws on another type.
bool text_contains(const Json* value, std::string_view needle) {
  return value != nullptr && value->is_string() &&
         value->get_ref<const std::string&>().find(needle) != std::string::npos;
}

// Returns a pointer into the given document, valid only while that document lives unchanged. A
// missing key and a parent that is not an object both give nullptr, so lookups can be chained. A
// member present with the value null gives a non-null pointer, which is why callers still check
// the type.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Json main_jar(const Json& document, const std::string& game_version_id) {
  const Json* downloads = find_member(document, "downloads");
  const Json* client = downloads != nullptr ? find_member(*downloads, "client") : nullptr;
  if (client == nullptr || !client->is_object()) {
    throw InstallerError(locales::translate("mmc.error.no_client_download", {{"version", game_version_id}}));
  }
  Json jar = Json::object();
  // The client object is copied whole under "artifact"; the name then gets the classifier
  // "client", so version 1.20.1 becomes "com.mojang:minecraft:1.20.1:client".
  jar["downloads"] = Json::object({{"artifact", *client}});
  jar["name"] = "com.mojang:minecraft:" + game_version_id + ":client";
  return jar;
}

// The game's own ASM would clash with the loader's newer one.
Json libraries_without_asm(const Json& document, const std::string& game_version_id) {
  const Json* libraries = find_member(document, "libraries");
  if (libraries == nullptr || !libraries->is_array()) {
    throw InstallerError(locales::translate("mmc.error.no_libraries", {{"version", game_version_id}}));
  }
  Json kept = Json::array();
  for (const auto& library : *libraries) {
    // The text may stand anywhere in the name, so "org.ow2.asm:asm:9.3" and
    // "org.ow2.asm:asm-tree:9.3" are both dropped. A library without a name, or with one that is
    // not a string, is kept.
    if (!text_contains(find_member(library, "name"), "org.ow2.asm")) kept.push_back(library);
  }
  return kept;
}

std::string trimmed(const std::string& text) {
  constexpr std::string_view white_space = " \t\n\v\f\r";
  auto first = text.find_first_not_of(white_space);
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(white_space);
  return text.substr(first, last - first + 1);
}

}  // namespace

Json mmc_launch_json(const Json& version_document, const std::string& game_version_id,
                     std::string_view lwjgl_version, const Json& loader_launch_json) {
  if (!version_document.is_object()) {
    throw InstallerError(
        locales::translate("mmc.error.launch_json_not_an_object", {{"version", game_version_id}}));
  }
  // Both helpers throw when their part is missing, whereas assetIndex, mainClass, releaseTime and
  // type below merely become null.
  auto jar = main_jar(version_document, game_version_id);
  auto libraries = libraries_without_asm(version_document, game_version_id);

  Json traits = Json::array();
  if (text_contains(find_member(version_document, "mainClass"), "launchwrapper"))
    traits.push_back("texturepacks");

  // The older single string is read first and a non-empty "arguments.game" list then replaces it.
  // With neither, the patch carries an empty string.
  std::string game_arguments;
  if (const Json* legacy = find_member(version_document, "minecraftArguments");
      legacy && legacy->is_string()) {
    game_arguments = legacy->get<std::string>();
  }
  const Json* arguments = find_member(version_document, "arguments");
  const Json* game = arguments != nullptr ? find_member(*arguments, "game") : nullptr;
  if (game != nullptr && game->is_array() && !game->empty()) {
    // Conditional argument objects need rules an instance launcher does not evaluate: plain texts only.
    std::string joined;
    for (const auto& argument : *game) {
      if (argument.is_string()) joined += argument.get_ref<const std::string&>() + " ";
    }
    // Each kept argument adds a trailing space, which is cut here: ["--demo", {...}, "--width"]
    // joins to "--demo --width " and ends as "--demo --width". A list holding only objects gives
    // an empty string.
    game_arguments = trimmed(joined);
    // Instance launchers match traits case-sensitively: this is the spelling they know.
    traits.push_back("FirstThreadOnMacOS");
  }

  // An empty version throws here, before the patch is started. "3.3.1" gives the uid "org.lwjgl3",
  // "2.9.4" gives "org.lwjgl".
  auto lwjgl = LwjglComponent::from_version(lwjgl_version);

  Json patch = Json::object();
  patch["assetIndex"] = member_or_null(version_document, "assetIndex");
  patch["compatibleJavaMajors"] = Json::array({25, 21, 17, 8});
  patch["compatibleJavaName"] = "java-runtime-epsilon";
  patch["formatVersion"] = 1;
  patch["libraries"] = std::move(libraries);
  patch["mainClass"] = member_or_null(version_document, "mainClass");
  patch["mainJar"] = std::move(jar);
  patch["minecraftArguments"] = game_arguments;
  patch["name"] = "Minecraft";
  patch["releaseTime"] = member_or_null(version_document, "releaseTime");
  patch["requires"] = Json::array({Json::object({{"suggests", lwjgl.version}, {"uid", lwjgl.uid}})});
  patch["type"] = member_or_null(version_document, "type");
  patch["uid"] = "net.minecraft";
  patch["version"] = game_version_id;
  // The key is left out altogether when no trait applies, rather than written as an empty list.
  if (!traits.empty()) patch["+traits"] = std::move(traits);
  const Json* loader_arguments = find_member(loader_launch_json, "arguments");
  const Json* jvm = loader_arguments != nullptr ? find_member(*loader_arguments, "jvm") : nullptr;
  // Copied whole, objects included, unlike the game arguments. A loader document without a "jvm"
  // list leaves the key out.
  if (jvm != nullptr && jvm->is_array()) patch["+jvmArgs"] = *jvm;
  return patch;
}

}  // namespace veltane::launcher_files
