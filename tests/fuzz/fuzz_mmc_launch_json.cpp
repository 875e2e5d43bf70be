// The instance's "net.minecraft" patch converted from the game's launch JSON and the loader's. The input
// is the game's document, then after a NUL byte (which no JSON text holds) the loader's. InstallerError
// is the only allowed failure, and only for the three documented reasons.
#include <string>

#include "errors.hpp"
#include "fuzz_check.hpp"
#include "launcher_files/mmc_launch_json.hpp"
#include "services/manifest.hpp"

namespace {

using veltane::InstallerError;
using veltane::fuzz::check;
using veltane::text::Json;

// Gives null both for an absent key and for a value that is not an object, so chained lookups need
// one pointer test per step. The result points into `object` and holds only while that document
// stays alive and unchanged.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A library without a text name counts as not ASM, so it is expected in the patch. The is_string
// test has to come first, because get_ref throws on any other type.
bool names_asm(const Json& library) {
  const Json* name = member(library, "name");
  return name != nullptr && name->is_string() &&
         name->get_ref<const std::string&>().find("org.ow2.asm") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = veltane::fuzz::as_text(data, size);
  const auto split = input.find('\0');
  // Without a NUL, split is npos: the whole input is the game's document and the loader stays an
  // empty object.
  const std::string_view game_text = input.substr(0, split);
  Json game;
  Json loader = Json::object();
  try {
    game = veltane::services::manifest::read_launch_json(std::string(game_text));
    if (split != std::string_view::npos) loader = veltane::text::parse_json_strict(input.substr(split + 1));
  } catch (const InstallerError&) {
    return 0;
  } catch (const veltane::text::DecodeError&) {
    return 0;
  }
  // The caller finds the LWJGL version in the same document first; without one it stops earlier.
  std::string lwjgl_version;
  try {
    lwjgl_version = veltane::services::manifest::find_lwjgl_in(game, "1.8.9").version;
  } catch (const InstallerError&) {
    return 0;
  }

  const Json* downloads = member(game, "downloads");
  const Json* client = downloads != nullptr ? member(*downloads, "client") : nullptr;
  const Json* libraries = member(game, "libraries");
  // Worked out from the input alone before the conversion runs, so it can be checked both ways: a
  // refusal needs one of these reasons, and a success must have none of them.
  const bool refusable = client == nullptr || !client->is_object() || libraries == nullptr ||
                         !libraries->is_array() || lwjgl_version.empty();
  Json patch;
  try {
    patch = veltane::launcher_files::mmc_launch_json(game, "1.8.9", lwjgl_version, loader);
  } catch (const InstallerError&) {
    check(refusable, "refused only without a client download, a library list or an LWJGL version");
    return 0;
  }
  // This check stands ahead of the others because client and libraries may be null up to here, and
  // both are dereferenced below.
  check(!refusable, "a document without a client download, a library list or an LWJGL version is refused");
  check(patch["uid"] == "net.minecraft" && patch["version"] == "1.8.9", "the patch names the game");
  check(patch["mainJar"]["downloads"]["artifact"] == *client, "the main jar is the client download");
  check(patch["minecraftArguments"].is_string(), "the game arguments are one text");
  // The expected list is built in document order, and comparing JSON arrays is sensitive to order,
  // so a reordered library fails too.
  Json kept = Json::array();
  for (const Json& library : *libraries) {
    if (!names_asm(library)) kept.push_back(library);
  }
  check(patch["libraries"] == kept, "the libraries are the game's without ASM, in order");
  const Json* loader_arguments = member(loader, "arguments");
  const Json* jvm = loader_arguments != nullptr ? member(*loader_arguments, "jvm") : nullptr;
  const bool has_jvm = jvm != nullptr && jvm->is_array();
  // operator[] on a non-const Json inserts a null for an absent key. The tests before it let it
  // run only when "+jvmArgs" is present.
  check(patch.contains("+jvmArgs") == has_jvm && (!has_jvm || patch["+jvmArgs"] == *jvm),
        "the loader's JVM arguments are carried over as they are");
  check(veltane::text::parse_json_strict(patch.dump(2)) == patch, "the patch text reads back as the patch");
  return 0;
}
