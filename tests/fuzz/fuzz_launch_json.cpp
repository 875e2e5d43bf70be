// The launch JSON edits on fetched documents: the loader document's adaptation (inheritsFrom, the
// intermediary renamed, profile libraries appended), the vanilla document's reading and new id, and the
// LWJGL lookup. InstallerError and DecodeError are the only allowed failures.
#include <string>
#include <vector>

#include "errors.hpp"
#include "fuzz_check.hpp"
#include "services/manifest.hpp"
#include "services/meta.hpp"

namespace {

using veltane::InstallerError;
using veltane::fuzz::check;
using veltane::text::Json;
namespace manifest = veltane::services::manifest;
namespace meta = veltane::services::meta;

// Checks the launch JSON edits by comparing each edited document with its input. Every input takes
// two routes: check_vanilla reads the raw text itself, while check_loader_edit gets only text that
// parsed to an object. Rejected input ends its route quietly; a broken property aborts the run.
// Both routes use this profile name, as the inheritsFrom value in one and as the new id in the
// other.
constexpr const char* profile_name = "1.8.9-gen2";

void check_loader_edit(const Json& fetched) {
  // Only an object with a string "id" reaches the edit.
  const auto id = fetched.find("id");
  if (id == fetched.end() || !id->is_string()) return;
  const std::vector<meta::ProfileJsonLibrary> added = {
      {"org.ow2.asm:asm:9.7", "https://maven.example/"},
      {"net.veltanemc:wendle:1.0", "https://maven.example/"}};
  // The edit works in place, so it gets a copy and fetched stays untouched as the reference for
  // the comparisons below.
  Json document = fetched;
  meta::edit_launch_json(document, profile_name, added);
  check(document["inheritsFrom"] == profile_name, "inheritsFrom names the vanilla profile");
  // A document with only "id" and "libraries" grows from 2 members to 3; one that already has
  // inheritsFrom keeps its size, since the value is replaced.
  check(document.size() == fetched.size() + (fetched.contains("inheritsFrom") ? 0 : 1),
        "only inheritsFrom may be added");
  const auto before = fetched.find("libraries");
  if (before == fetched.end() || !before->is_array()) {
    check(document.find("libraries") == document.end() || document["libraries"] == *before,
          "libraries that are no list stay as they are");
    return;
  }
  const Json& after = document["libraries"];
  check(after.size() == before->size() + added.size(), "the profile libraries are appended");
  for (std::size_t i = 0; i < added.size(); ++i) {
    // The added entries follow the old ones: with 3 libraries before, they must sit at indexes 3
    // and 4.
    check(after[before->size() + i] == added[i].to_json(), "appended in order");
  }
  for (std::size_t i = 0; i < before->size(); ++i) {
    const Json& old_entry = (*before)[i];
    const Json& new_entry = after[i];
    // An entry that is no object counts as having no name, so it must come through the edit
    // unchanged.
    const auto name = old_entry.is_object() ? old_entry.find("name") : old_entry.end();
    // The order matters: the end test guards the dereference, and the string test guards get,
    // which throws on other types.
    const bool renamed = name != old_entry.end() && name->is_string() &&
                         (name->get<std::string>().starts_with("net.fabricmc:intermediary") ||
                          name->get<std::string>().starts_with("org.quiltmc:hashed"));
    if (!renamed) {
      check(new_entry == old_entry, "other libraries stay as they are");
      continue;
    }
    check(new_entry["name"].get<std::string>().starts_with("net.veltanemc:brisel-intermediary"),
          "the intermediary is renamed");
    check(new_entry["url"].is_string(), "the renamed intermediary names its repository");
  }
}

void check_vanilla(std::string_view text) {
  Json document;
  try {
    document = manifest::read_launch_json(std::string(text));
  } catch (const InstallerError&) {
    return;
  }
  check(document.is_object(), "a read launch JSON is an object");
  const std::string edited = manifest::with_profile_id(document, profile_name);
  // Parsed outside any try block, so an edit that produced malformed JSON would end the run
  // instead of passing as rejected input.
  const Json reread = veltane::text::parse_json_strict(edited);
  check(reread["id"] == profile_name, "the id is the profile name");
  try {
    // A document without a usable LWJGL entry may be refused with InstallerError; only a version
    // that was found is checked.
    const auto lwjgl = manifest::find_lwjgl_in(document, "1.8.9");
    check(lwjgl.version.find(':') == std::string::npos, "the version is one field of the name");
  } catch (const InstallerError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = veltane::fuzz::as_text(data, size);
  // Comes before the parse below, whose early return would otherwise keep malformed text from
  // reaching read_launch_json.
  check_vanilla(text);
  Json fetched;
  try {
    fetched = veltane::text::parse_json_strict(text);
  } catch (const veltane::text::DecodeError&) {
    return 0;
  }
  if (fetched.is_object()) check_loader_edit(fetched);
  return 0;
}
