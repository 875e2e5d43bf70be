// The installation record of a server's launch archive.
#include "install/installation_record.hpp"

#include <cerrno>
#include <charconv>

#include "archive/jar_manifest.hpp"
#include "files/read_file.hpp"
#include "locales/catalogue.hpp"
#include "os/file.hpp"

namespace veltane::install {

namespace {

// The writer and the reader below share these names. Renaming a required one makes archives
// already written read as having no record. The game version's name is only read here.
constexpr std::string_view game_version_attribute = "Minecraft-Version";
constexpr std::string_view loader_attribute = "Veltane-Loader";
constexpr std::string_view loader_version_attribute = "Veltane-Loader-Version";
constexpr std::string_view generation_attribute = "Veltane-Generation";
constexpr std::string_view wendle_attribute = "Veltane-Wendle";
constexpr std::string_view wendle_version_attribute = "Veltane-Wendle-Version";

// Inverts services::loader_id by trying each known type, so a new type in all_loader_types is read
// back without a change here. An unknown id gives nothing, which leaves the server without a
// record.
std::optional<services::LoaderType> loader_of(std::string_view id) {
  for (const services::LoaderType type : services::all_loader_types) {
    if (services::loader_id(type) == id) return type;
  }
  return std::nullopt;
}

// Accepts plain decimal digits only: "2" gives 2, while "", "+2" and " 2" give nothing.
std::optional<std::uint32_t> number_of(std::string_view text) {
  std::uint32_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first other character without an error, so only the end check refuses
  // "2x". A number above 4294967295 sets the error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> split_class_path(std::string_view entries) {
  std::vector<std::string> class_path;
  // Entries are separated by single spaces; a separating space that falls at a fold is written twice.
  while (!entries.empty()) {
    const auto end = entries.find(' ');
    // A space at position 0 means an empty entry, which is skipped. "a.jar  b.jar" yields a.jar,
    // then leaves " b.jar", whose leading space is dropped, then b.jar.
    if (end != 0) class_path.emplace_back(entries.substr(0, end));
    if (end == std::string_view::npos) break;
    entries.remove_prefix(end + 1);
  }
  return class_path;
}

// "Fabric 0.16.9 for Minecraft 1.8.9 in generation 2 with Wendle", less what `shown` leaves out.
struct Shown {
  bool loader = true;
  bool game_version = false;
  bool generation = false;
  bool wendle = false;
};

// Joins the chosen parts with single spaces in a fixed order. Loader type and version are one
// part, so a change in either shows both.
std::string describe(const InstallationRecord& record, Shown shown) {
  std::string text;
  const auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ' ';
    text += part;
  };
  if (shown.loader)
    add(std::string(services::display_name(record.loader_type)) + " " + record.loader_version);
  if (shown.game_version)
    add(locales::translate("server.info.record_game_version", {{"version", record.game_version}}));
  if (shown.generation) {
    add(locales::translate("server.info.record_generation",
                           {{"generation", std::to_string(record.generation)}}));
  }
  if (shown.wendle) {
    add(locales::translate(record.wendle ? "server.info.record_with_wendle"
                                         : "server.info.record_without_wendle"));
  }
  return text;
}

}  // namespace

// Writes the loader's id, not its display name, because loader_of matches ids when the record is
// read back. The same holds for "true" and "false": the reader refuses any other spelling.
std::vector<std::pair<std::string, std::string>> record_attributes(const InstallationRecord& record) {
  std::vector<std::pair<std::string, std::string>> attributes{
      {std::string(loader_attribute), std::string(services::loader_id(record.loader_type))},
      {std::string(loader_version_attribute), record.loader_version},
      {std::string(generation_attribute), std::to_string(record.generation)},
      {std::string(wendle_attribute), record.wendle ? "true" : "false"},
  };
  // An unknown version is left out rather than written empty; reading does not require it.
  if (record.wendle && record.wendle_version) {
    attributes.emplace_back(std::string(wendle_version_attribute), *record.wendle_version);
  }
  return attributes;
}

// The class path is filled in before the record is checked, so each early return below still hands
// it over, with `record` empty.
InstalledServer read_installed_server(std::string_view manifest) {
  InstalledServer installed;
  if (auto class_path = archive::find_folded_manifest_attribute(manifest, "Class-Path")) {
    installed.class_path = split_class_path(*class_path);
  }
  const auto game_version = archive::find_folded_manifest_attribute(manifest, game_version_attribute);
  const auto loader = archive::find_folded_manifest_attribute(manifest, loader_attribute);
  const auto loader_version = archive::find_folded_manifest_attribute(manifest, loader_version_attribute);
  const auto generation = archive::find_folded_manifest_attribute(manifest, generation_attribute);
  const auto wendle = archive::find_folded_manifest_attribute(manifest, wendle_attribute);
  if (!game_version || !loader || !loader_version || !generation || !wendle) return installed;
  const auto loader_type = loader_of(*loader);
  const auto generation_number = number_of(*generation);
  // One value that does not read back discards the whole record, so a caller never compares
  // against a half-filled one.
  if (!loader_type || !generation_number || (*wendle != "true" && *wendle != "false")) return installed;
  installed.record = InstallationRecord{
      .game_version = *game_version,
      .loader_type = *loader_type,
      .loader_version = *loader_version,
      .generation = *generation_number,
      .wendle = *wendle == "true",
      .wendle_version = archive::find_folded_manifest_attribute(manifest, wendle_version_attribute),
  };
  return installed;
}

// Builds one set of differences and uses it for both texts. With Fabric 0.16.9 on both sides and
// generation 1 against 2, the installed text names the loader and generation 1, the requested text
// only generation 2.
std::string reinstall_reason(const InstallationRecord& installed, const InstallationRecord& requested) {
  const bool loader =
      installed.loader_type != requested.loader_type || installed.loader_version != requested.loader_version;
  const Shown differs{.loader = loader,
                      .game_version = installed.game_version != requested.game_version,
                      .generation = installed.generation != requested.generation,
                      .wendle = installed.wendle != requested.wendle};
  // Without this return, two equal records would still produce a line, and callers could not tell
  // them from different ones by an empty result.
  if (!differs.loader && !differs.game_version && !differs.generation && !differs.wendle) return {};
  // The installed one always names its loader, so that the line says what is there.
  Shown installed_shown = differs;
  installed_shown.loader = true;
  return locales::translate("server.info.reinstalling", {{"installed", describe(installed, installed_shown)},
                                                         {"requested", describe(requested, differs)}});
}

// Looks at the first four bytes only; the rest of the archive is not checked. A missing path or a
// folder is refused before anything is read.
bool is_archive_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  try {
    const std::string head = files::read_head(path, 4);
    // A local file header, or the end record of an archive with no entries.
    return head == std::string_view("PK\x03\x04", 4) || head == std::string_view("PK\x05\x06", 4);
  } catch (const std::exception&) {
    // A file that cannot be read counts as no archive, so the caller gets an answer instead of an
    // exception.
    return false;
  }
}

}  // namespace veltane::install
