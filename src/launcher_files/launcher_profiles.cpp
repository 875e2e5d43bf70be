// Launcher profiles update: choose the file, edit the document, replace the file.
#include "launcher_files/launcher_profiles.hpp"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "errors.hpp"
#include "files/atomic_file.hpp"
#include "files/folder_lock.hpp"
#include "files/read_file.hpp"
#include "launcher_files/icon.hpp"
#include "launcher_files/profile_name.hpp"
#include "locales/catalogue.hpp"
#include "text/json_record.hpp"
#include "text/path_text.hpp"
#include "text/rfc3339.hpp"
#include "text/utf8.hpp"

namespace veltane::launcher_files {

namespace fs = std::filesystem;
using text::Json;

namespace {

// Present means its metadata can be read, following links, as the launcher itself would.
bool is_present(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

std::optional<fs::path> choose_profiles_file(const fs::path& game_dir) {
  for (const char* name : {microsoft_store_profiles_file, profiles_file}) {
    fs::path candidate = game_dir / name;
    if (is_present(candidate)) return candidate;
  }
  return std::nullopt;
}

[[noreturn]] void fail(std::string_view key, const locales::Arguments& arguments = {}) {
  throw InstallerError(locales::translate(key, arguments));
}

// The launcher writes its profiles file on its first start; until then there is nothing to add a profile to.
[[noreturn]] void fail_without_profiles_file(const fs::path& game_dir) {
  throw InstallerError(
      fmt::format("{} {}", locales::translate("client.error.could_not_find_launcher_profiles_json"),
                  locales::translate("client.error.start_launcher_once",
                                     {{"path", text::path_text(game_dir / profiles_file)}})));
}

struct ProfilesText {
  std::string text;
  files::FileIdentity identity;  // of the file the text was read from
};

// A file that cannot be read (a folder, no permission) shows the system's reason and the path; one that
// is not UTF-8 the catalogue text alone.
ProfilesText read_utf8_file(const fs::path& path) {
  ProfilesText read;
  try {
    const files::FileDescriptor file = files::open_for_reading(path);
    read.identity = files::identity_of(file);
    read.text = files::read_all(file, path);
    // Written to while we read: the next check sees a difference and reads it again.
    if (files::identity_of(file) != read.identity) read.identity = {};
  } catch (const InstallerError& error) {
    throw InstallerError(locales::translate("client.error.failed_to_read_launcher_profiles_json") + ": " +
                         error.what());
  }
  if (!text::is_valid_utf8(read.text)) fail("client.error.failed_to_read_launcher_profiles_json");
  return read;
}

Json new_profile(const std::string& name, const std::string& profile_id) {
  Json profile = Json::object();
  profile["name"] = name;
  profile["type"] = "custom";
  profile["created"] = text::rfc3339_now();
  profile["lastUsed"] = text::rfc3339_now();
  profile["icon"] = get_icon_string();
  profile["lastVersionId"] = profile_id;
  return profile;
}

// Written whole to a temporary file that replaces the old one, so a crash or a full disk mid-write
// cannot destroy the launcher's profiles. A linked file is replaced where the link points, so the link
// stays; the new file keeps the old one's mode, owner and group (an installer run with sudo must not
// leave the user a profiles file owned by root). The rename happens only while the file is still the one
// that was read (same inode, size and modification time): false when the launcher wrote it meanwhile,
// and nothing was replaced.
bool replace_profiles_file(const fs::path& file, std::string_view contents,
                           const files::FileIdentity& read_from) {
  files::AtomicFile replacement(file, files::AtomicFileMode::profiles_file);
  replacement.write(contents);
  return replacement.commit_if([&] {
    try {
      return files::identity_of(file) == read_from;
    } catch (const InstallerError&) {
      return false;
    }
  });
}

std::string edited_profiles(const std::string& text, const std::string& profile_id,
                            const services::manifest::MinecraftVersion& game_version,
                            services::LoaderType loader_type, std::uint32_t generation) {
  Json document;
  try {
    document = text::parse_json_lenient(text);
  } catch (const text::DecodeError&) {
    fail("client.error.failed_to_parse_launcher_profiles_json");
  }

  if (!document.is_object() || !document.contains("profiles"))
    fail("client.error.invalid_launcher_profiles_json");
  Json& profiles = document["profiles"];
  if (!profiles.is_object()) fail("client.error.profiles_not_an_object");

  const std::string name = profile_name(generation, loader_type, game_version.id);
  if (auto existing = profiles.find(name); existing != profiles.end()) {
    if (!existing->is_object()) fail("client.error.cannot_update_profile", {{"name", name}});
    (*existing)["lastVersionId"] = profile_id;
  } else {
    profiles[name] = new_profile(name, profile_id);
  }

  try {
    return document.dump();
  } catch (const Json::exception& error) {
    throw InstallerError::from_json(error);
  }
}

}  // namespace

void require_profiles_file(const fs::path& game_dir) {
  if (!choose_profiles_file(game_dir)) fail_without_profiles_file(game_dir);
}

void update_profiles(const fs::path& game_dir, const std::string& profile_id,
                     const services::manifest::MinecraftVersion& game_version,
                     services::LoaderType loader_type, std::uint32_t generation,
                     const std::function<void()>& before_replace) {
  const std::optional<fs::path> file = choose_profiles_file(game_dir);
  if (!file) fail_without_profiles_file(game_dir);

  // A launcher may rewrite the file while we edit it: then the edit is made again on what it wrote, once.
  // Overwriting a second change would lose it, so that ends the installation instead.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const ProfilesText read = read_utf8_file(*file);
    const std::string serialized =
        edited_profiles(read.text, profile_id, game_version, loader_type, generation);
    if (before_replace) before_replace();
    if (replace_profiles_file(*file, serialized, read.identity)) return;
  }
  throw InstallerError(
      locales::translate("client.error.profiles_changed_twice", {{"path", text::path_text(*file)}}));
}

}  // namespace veltane::launcher_files
