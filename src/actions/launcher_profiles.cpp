// Launcher profiles update: choose the file, edit the document, replace the file.
#include "actions/launcher_profiles.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "actions/icon.hpp"
#include "actions/profile_name.hpp"
#include "actions/rfc3339_time.hpp"
#include "errors.hpp"
#include "fs/atomic_file.hpp"
#include "locales/catalogue.hpp"
#include "net/json_record.hpp"
#include "ui/utf8.hpp"

namespace veltane::actions::client {

namespace fs = std::filesystem;
using net::Json;

namespace {

// Present means its metadata can be read, following links, as the launcher itself would.
bool is_present(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

// The order of the list decides: when both files are present the Microsoft Store one is taken and
// the other is left untouched.
std::optional<fs::path> choose_profiles_file(const fs::path& game_dir) {
  for (const char* name : {microsoft_store_profiles_file, profiles_file}) {
    fs::path candidate = game_dir / name;
    if (is_present(candidate)) return candidate;
  }
  return std::nullopt;
}

// Unopenable, unreadable and non-UTF-8 files all give nullopt, so the caller reports them with one
// message. Binary mode keeps the bytes as they are on disk.
std::optional<std::string> read_utf8_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  if (!ui::is_valid_utf8(text)) return std::nullopt;
  return text;
}

Json new_profile(const std::string& name, const std::string& profile_id) {
  Json profile = Json::object();
  profile["name"] = name;
  profile["type"] = "custom";
  profile["created"] = rfc3339_now();
  profile["lastUsed"] = rfc3339_now();
  profile["icon"] = get_icon_string();
  profile["lastVersionId"] = profile_id;
  return profile;
}

// Written whole to a temporary file that replaces the old one, so a crash or a full disk mid-write
// cannot destroy the launcher's profiles. A linked file is replaced where the link points, so the link
// stays.
void replace_profiles_file(const fs::path& file, std::string_view contents) {
  fs::path target = file;
  std::error_code error;
  // Renaming over a link would replace the link itself, hence the resolved target. If the link
  // check fails, the path is treated as an ordinary file.
  if (fs::is_symlink(file, error)) {
    target = fs::canonical(file, error);
    if (error) throw InstallerError::from_os(error, file);
  }
  veltane::fs::AtomicFile replacement(target, veltane::fs::TargetPermissions::keep);
  replacement.write(contents);
  replacement.commit();
}

[[noreturn]] void fail(std::string_view key, const locales::Arguments& arguments = {}) {
  throw InstallerError(locales::translate(key, arguments));
}

}  // namespace

// Points the profile for this generation, loader and game version at profile_id. The file is
// chosen, read, parsed and checked, then edited in memory and serialized; the disk is written only
// in the last step, so a failure before that leaves the launcher's file as it was. Other profiles
// and unrelated top-level keys are carried over, because the whole parsed document is written
// back.
void update_profiles(const fs::path& game_dir, const std::string& profile_id,
                     const net::manifest::MinecraftVersion& game_version, net::LoaderType loader_type,
                     std::uint32_t generation) {
  const std::optional<fs::path> file = choose_profiles_file(game_dir);
  if (!file) fail("client.error.could_not_find_launcher_profiles_json");

  const std::optional<std::string> text = read_utf8_file(*file);
  if (!text) fail("client.error.failed_to_read_launcher_profiles_json");

  Json document;
  try {
    document = Json::parse(*text);
  } catch (const Json::exception&) {
    fail("client.error.failed_to_parse_launcher_profiles_json");
  }

  // The contains() check has to come before operator[], which would otherwise insert a null
  // "profiles" into the document.
  if (!document.is_object() || !document.contains("profiles"))
    fail("client.error.invalid_launcher_profiles_json");
  Json& profiles = document["profiles"];
  if (!profiles.is_object()) fail("client.error.profiles_not_an_object");

  const std::string name = profile_name(generation, loader_type, game_version.id);
  // The computed name is the key, so installing the same combination again updates one profile
  // instead of adding another. Only lastVersionId changes there; an icon or other settings stored
  // in that profile survive. An existing value that is not an object is refused, not overwritten.
  if (auto existing = profiles.find(name); existing != profiles.end()) {
    if (!existing->is_object()) fail("client.error.cannot_update_profile", {{"name", name}});
    (*existing)["lastVersionId"] = profile_id;
  } else {
    profiles[name] = new_profile(name, profile_id);
  }

  std::string serialized;
  try {
    // Serialized in full before the file is touched, so a dump failure cannot cost the user their
    // profiles.
    serialized = document.dump();
  } catch (const Json::exception& error) {
    throw InstallerError::from_json(error);
  }
  replace_profiles_file(*file, serialized);
}

}  // namespace veltane::actions::client
