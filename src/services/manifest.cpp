// The game version manifest site: manifests, vanilla launch JSONs, version details and the LWJGL lookup.
#include "services/manifest.hpp"

#include <initializer_list>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/http.hpp"
#include "services/meta.hpp"
#include "settings.hpp"
#include "text/rfc3339.hpp"

namespace veltane::services::manifest {

namespace {

// The fields of a library coordinate ("group:artifact:version[:classifier]").
std::vector<std::string_view> split_colons(std::string_view text) {
  // The fields are views into `text`, so its string must outlive them. Empty fields are kept:
  // "a::b" gives "a", "" and "b", and an empty text gives one empty field.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = text.find(':', start);
    fields.push_back(
        text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

// Descends one key at a time. A missing key, a non-object on the way or a final value that is not
// a string gives "" instead of an exception, so one odd library entry does not end the lookup.
std::string url_at(const text::Json& value, std::initializer_list<const char*> keys) {
  const text::Json* member = &value;
  for (const char* key : keys) {
    if (!member->is_object()) return "";
    auto next = member->find(key);
    if (next == member->end()) return "";
    member = &*next;
  }
  return member->is_string() ? member->get<std::string>() : "";
}

// A library's link: its own "artifact" object when it has one, else where the game's documents keep
// it, "downloads"."artifact" (reading only the former would miss every standard LWJGL link and
// make every instance carry an LWJGL patch). Empty when neither names a URL.
std::string artifact_url(const text::Json& library) {
  // Presence alone decides: an "artifact" member without a usable "url" gives "", and "downloads"
  // is not tried after it.
  if (library.contains("artifact")) return url_at(library, {"artifact", "url"});
  return url_at(library, {"downloads", "artifact", "url"});
}

}  // namespace

LatestVersions LatestVersions::from_json(const text::Json& object) {
  // The values are matched to the members by position, in the order the struct declares them. All
  // are strings, so a changed order would still compile and mix up the versions.
  return {text::required<std::string>(object, "old_alpha"),
          text::required<std::string>(object, "classic_server"),
          text::required<std::string>(object, "alpha_server"),
          text::required<std::string>(object, "old_beta"),
          text::required<std::string>(object, "snapshot"),
          text::required<std::string>(object, "release"),
          text::required<std::string>(object, "pending")};
}

MinecraftVersion MinecraftVersion::from_json(const text::Json& object) {
  MinecraftVersion version;
  version.id = text::required<std::string>(object, "id");
  version.type = text::required<std::string>(object, "type");
  version.url = text::required<std::string>(object, "url");
  version.release_time = text::parse_rfc3339(text::required<std::string>(object, "releaseTime"));
  version.details = text::required<std::string>(object, "details");
  return version;
}

// An unknown type counts as historical too, since the test is by exclusion: "old_beta" gives true,
// "snapshot" false.
bool MinecraftVersion::is_historical() const {
  return type != "release" && type != "snapshot" && type != "pending";
}

VersionManifest VersionManifest::from_json(const text::Json& object) {
  return {text::required<LatestVersions>(object, "latest"),
          text::required<std::vector<MinecraftVersion>>(object, "versions")};
}

VersionDownload VersionDownload::from_json(const text::Json& object) {
  return {text::required<std::string>(object, "sha1"), text::required<std::uint32_t>(object, "size"),
          text::required<std::string>(object, "url")};
}

VersionDownloads VersionDownloads::from_json(const text::Json& object) {
  return {text::optional<VersionDownload>(object, "client"),
          text::optional<VersionDownload>(object, "server")};
}

// The reference points into this object, so the VersionDownloads must stay alive while it is used.
// A side without a download is an error only here, when it is asked for, not while decoding.
const VersionDownload& VersionDownloads::for_side(Side side) const {
  const auto& download = side == Side::Client ? client : server;
  if (!download) {
    // The side in the reader's language: the English word only where the text is English.
    throw InstallerError(locales::translate(
        "manifest.error.no_download_for_version",
        {{"side",
          locales::translate(side == Side::Client ? "manifest.side.client" : "manifest.side.server")}}));
  }
  return *download;
}

VersionDetails VersionDetails::from_json(const text::Json& object) {
  return {text::optional<text::Json>(object, "libraries"),
          text::required<std::string>(object, "normalizedVersion"),
          text::required<VersionDownloads>(object, "downloads")};
}

std::string version_manifest_url(Generation generation) {
  // Without a generation the path has no generation segment; with 2 it becomes
  // "/mc-versions/gen2/version_manifest.json".
  if (!generation) return settings::manifest_url() + "/mc-versions/version_manifest.json";
  return settings::manifest_url() + "/mc-versions/" + generation_segment(*generation) +
         "/version_manifest.json";
}

VersionManifest fetch_version_manifest(Generation generation) {
  return net::get_json<VersionManifest>(version_manifest_url(generation));
}

std::string vanilla_profile_name(const std::string& version_id, Generation generation) {
  // The stable generation is looked up only when none was given; a given number, even 0, is used
  // as it is. For "1.20.1" and 2 the name is "1.20.1-gen2".
  std::uint32_t number = generation ? *generation : meta::fetch_intermediary_generations().stable;
  return version_id + "-" + generation_segment(number);
}

text::Json read_launch_json(const std::string& text) {
  text::Json document;
  try {
    document = text::parse_json_strict(text);
  } catch (const text::DecodeError& error) {
    // The parser's message is followed by the whole text that was read, so the error shows what
    // arrived in place of JSON.
    throw InstallerError(std::string(error.what()) + ": " + text);
  }
  // Valid JSON can still be an array, a string or null; with_profile_id() needs an object to put
  // the "id" into.
  if (!document.is_object()) throw InstallerError(locales::translate("manifest.error.fetching_launch_json"));
  return document;
}

std::string with_profile_id(text::Json document, const std::string& profile_name) {
  // Replaces the "id" already there, or adds one. The document was taken by value, so a caller
  // that passes a copy keeps its own unchanged.
  document["id"] = profile_name;
  // An indent of -1 puts everything on one line. The replace handler writes U+FFFD for invalid
  // UTF-8, where the default handler would throw.
  return document.dump(-1, ' ', false, text::Json::error_handler_t::replace);
}

std::pair<std::string, std::string> fetch_launch_json(const MinecraftVersion& version,
                                                      Generation generation) {
  // Reading comes before naming, so an unusable document fails before the stable generation is
  // looked up.
  text::Json document = read_launch_json(net::get_text(version.url));
  std::string name = vanilla_profile_name(version.id, generation);
  std::string text = with_profile_id(std::move(document), name);
  // The profile name comes first, the JSON text second. The same name went into the document's
  // "id", so the two agree.
  return {std::move(name), std::move(text)};
}

VersionDetails fetch_version_details(const MinecraftVersion& version) {
  return net::get_json<VersionDetails>(version.details);
}

LwjglLibrary find_lwjgl_in(const text::Json& launch_json, const std::string& version_id) {
  // A launch JSON that is not an object gets the end iterator, which skips the loop and leads to
  // the same error as a list without LWJGL.
  auto libraries = launch_json.is_object() ? launch_json.find("libraries") : launch_json.end();
  if (libraries != launch_json.end() && libraries->is_array()) {
    for (const text::Json& library : *libraries) {
      if (!library.is_object()) continue;
      auto name = library.find("name");
      if (name == library.end() || !name->is_string()) continue;
      // These views borrow the name inside `launch_json`, which is why the version is copied into
      // a string of its own on return.
      auto fields = split_colons(name->get_ref<const std::string&>());
      // A name too short to carry a version is not a usable match; the next entry may be.
      if (fields.size() < 3 || fields[1] != "lwjgl") continue;
      // The first match wins, even when its link is empty. "org.lwjgl:lwjgl:3.3.3" gives version
      // "3.3.3"; "org.lwjgl:lwjgl-glfw:3.3.3" was passed over because the whole second field must
      // be "lwjgl".
      return {artifact_url(library), std::string(fields[2])};
    }
  }
  throw InstallerError(locales::translate("manifest.error.no_lwjgl", {{"mc_version", version_id}}));
}

LwjglLibrary find_lwjgl_url_version(const MinecraftVersion& version) {
  // Reads the same address as fetch_launch_json(), but only looks into the document and leaves its
  // "id" alone.
  return find_lwjgl_in(net::get_json_document(version.url), version.id);
}

}  // namespace veltane::services::manifest
