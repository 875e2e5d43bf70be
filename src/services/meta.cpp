// The loader metadata service: URLs, records, and the launch JSON adapted to the Brisel intermediary.
#include "services/meta.hpp"

#include <fmt/format.h>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/http.hpp"
#include "net/request_plan.hpp"
#include "services/manifest.hpp"
#include "settings.hpp"
#include "text/url_segment.hpp"

namespace veltane::services::meta {

namespace {

// "" or "genN/": the optional generation segment of the /v3/versions/ paths.
std::string generation_prefix(Generation generation) {
  // The slash belongs to the prefix, so an unset generation leaves no empty segment in the path.
  return generation ? generation_segment(*generation) + "/" : std::string();
}

constexpr std::string_view brisel_intermediary = "net.veltanemc:brisel-intermediary";
// The mappings libraries that the service's documents name, each replaced by the Brisel intermediary.
constexpr std::string_view replaced_intermediaries[] = {"net.fabricmc:intermediary", "org.quiltmc:hashed"};

// Edits the library in place and keeps what follows the prefix: "net.fabricmc:intermediary:1.21"
// becomes "net.veltanemc:brisel-intermediary:1.21". An entry that is no object, has no string
// "name" or matches no prefix is left as it is.
void rename_intermediary(text::Json& library) {
  if (!library.is_object()) return;
  auto name = library.find("name");
  if (name == library.end() || !name->is_string()) return;
  const auto& text = name->get_ref<const std::string&>();
  for (std::string_view prefix : replaced_intermediaries) {
    if (text.starts_with(prefix)) {
      *name = std::string(brisel_intermediary) + text.substr(prefix.size());
      // A library url is a folder: launchers append the artifact's path to it as it stands, so it
      // ends with "/" (the server's own downloads join with exactly one "/" either way).
      library["url"] = settings::maven_release_library_url();
      // The loop must end here: the assignment to *name replaced the string that `text` refers to.
      return;
    }
  }
}

}  // namespace

LoaderVersion LoaderVersion::from_json(const text::Json& object) {
  // The braces fill the struct by position, so this order must follow the member declarations.
  // Three of the members are strings, and swapping two of them would still compile.
  return {text::required<std::string>(object, "version"), text::required<bool>(object, "stable"),
          text::required<std::string>(object, "maven"), text::required<std::string>(object, "separator"),
          text::required<std::int32_t>(object, "build")};
}

bool meta::LoaderVersion::is_stable() const {
  // "0.16.9" is stable and "0.17.0-beta.1" is not, whatever the service put into `stable`. An
  // empty version would count as stable.
  return version.find('-') == std::string::npos;
}

meta::IntermediaryVersion IntermediaryVersion::from_json(const text::Json& object) {
  return {text::required<std::string>(object, "version"), text::required<bool>(object, "stable"),
          text::required<std::string>(object, "maven")};
}

meta::IntermediaryGenerations IntermediaryGenerations::from_json(const text::Json& object) {
  // Both values have the same type and are matched by position: latest first, then stable, as
  // declared.
  return {text::required<std::uint32_t>(object, "latestIntermediaryGeneration"),
          text::required<std::uint32_t>(object, "stableIntermediaryGeneration")};
}

meta::ProfileJsonLibrary ProfileJsonLibrary::from_json(const text::Json& object) {
  return {text::required<std::string>(object, "name"), text::required<std::string>(object, "url")};
}

text::Json ProfileJsonLibrary::to_json() const {
  text::Json library = text::Json::object();
  library["name"] = name;
  library["url"] = url;
  return library;
}

std::string loader_versions_url(Generation generation, LoaderType type) {
  return fmt::format("{}/v3/versions/{}{}", settings::meta_url(), generation_prefix(generation),
                     loader_artifact(type));
}

std::string intermediary_versions_url(Generation generation) {
  return fmt::format("{}/v3/versions/{}intermediary", settings::meta_url(), generation_prefix(generation));
}

std::string intermediary_generations_url() {
  return settings::meta_url() + "/v3/versions/intermediary_generations";
}

std::string profile_libraries_url(const std::string& game_version, Generation generation) {
  // The game version is encoded as one path segment, so a space or "/" in it cannot change which
  // resource is asked for.
  return fmt::format("{}/v3/versions/{}libraries/{}", settings::meta_url(), generation_prefix(generation),
                     text::url_path_segment(game_version));
}

// Each value goes into its own slot, so a "{}" inside a version text stays as it is; each is one encoded
// path segment, so nothing in it can name another resource.
std::string launch_json_url(const std::string& game_version, LoaderType type,
                            const std::string& loader_version, Generation generation, Side side) {
  // The second slot follows the first without a slash, because the generation prefix brings its
  // own.
  return fmt::format("{}/v3/versions/{}{}-loader/{}/{}/{}/json", settings::meta_url(),
                     generation_prefix(generation), loader_id(type), text::url_path_segment(game_version),
                     text::url_path_segment(loader_version), side == Side::Client ? "profile" : "server");
}

void prefetch_loader_versions(Generation generation, LoaderType type) {
  // Uses the same URL function as fetch_loader_versions_type, so the planned request and the later
  // fetch name the same address. A change to the address belongs in loader_versions_url, not in
  // one of the two callers.
  net::prefetch(loader_versions_url(generation, type), net::json_document_limit);
}

std::vector<veltane::services::meta::LoaderVersion> fetch_loader_versions_type(Generation generation,
                                                                               LoaderType type) {
  return net::get_json<std::vector<LoaderVersion>>(loader_versions_url(generation, type));
}

std::vector<veltane::services::meta::IntermediaryVersion> fetch_intermediary_versions(Generation generation) {
  return net::get_json<std::vector<IntermediaryVersion>>(intermediary_versions_url(generation));
}

meta::IntermediaryGenerations fetch_intermediary_generations() {
  return net::get_json<IntermediaryGenerations>(intermediary_generations_url());
}

std::vector<veltane::services::meta::ProfileJsonLibrary> fetch_profile_libraries(
    const std::string& game_version, Generation generation) {
  return net::get_json<std::vector<veltane::services::meta::ProfileJsonLibrary>>(
      profile_libraries_url(game_version, generation));
}

// Renaming comes before appending, so the profile libraries are added exactly as given and never
// pass through rename_intermediary. Without a "libraries" array only "inheritsFrom" is set and the
// profile libraries are dropped; no list is created for them.
void edit_launch_json(text::Json& document, const std::string& vanilla_profile_name,
                      const std::vector<ProfileJsonLibrary>& libraries) {
  // operator[] needs an object here, or null, which it turns into one; on any other JSON type it
  // throws. fetch_launch_json meets this by calling launch_json_id first.
  document["inheritsFrom"] = vanilla_profile_name;
  auto list = document.find("libraries");
  if (list == document.end() || !list->is_array()) return;
  for (text::Json& library : *list) rename_intermediary(library);
  for (const ProfileJsonLibrary& library : libraries) list->push_back(library.to_json());
}

namespace {

std::string launch_json_id(const text::Json& document) {
  // A document that is no object takes end() here, and the test below stops at is_object() before
  // the iterator is dereferenced.
  auto id = document.is_object() ? document.find("id") : document.end();
  if (!document.is_object() || id == document.end() || !id->is_string()) {
    throw veltane::InstallerError(veltane::locales::translate("meta.error.launch_json_no_id"));
  }
  // A copy, so the id stays valid when the callers edit the document and move it out.
  return id->get<std::string>();
}

}  // namespace

// `library` is called while the body is still being parsed, before the "id" is checked and the
// profile libraries are fetched. An exception from this function can therefore come after some
// libraries were already handed over, and a caller must be ready to discard what it did with them.
std::pair<std::string, veltane::text::Json> fetch_launch_json(
    const std::string& game_version, LoaderType type, const std::string& loader_version,
    Generation generation, Side side, const std::function<void(text::Json&& library)>& library) {
  const std::string url = launch_json_url(game_version, type, loader_version, generation, side);
  text::Json document;
  {
    // The inner block ends the body's life before the profile libraries are fetched, so a long
    // text is not held in memory through another request.
    const std::string body = net::take_bytes(url, net::json_document_limit);
    try {
      // Each element of the top-level "libraries" array is renamed, then moved to the callback,
      // and the parser leaves it out of the document. The array itself stays, empty, which the
      // check further down relies on. Duplicate members inside an element are refused before it is
      // handed out.
      document = text::parse_json_strict(body, "libraries", [&library](text::Json&& element) {
        rename_intermediary(element);
        library(std::move(element));
      });
    } catch (const text::DecodeError& error) {
      // Adds the address to the error. nlohmann exceptions thrown inside `library` also arrive
      // here, because the parser turns them into DecodeError.
      net::throw_decode_error(url, error);
    }
  }
  // Must come before the assignment below: it proves that the document is an object.
  std::string id_text = launch_json_id(document);
  document["inheritsFrom"] = manifest::vanilla_profile_name(game_version, generation);
  const auto profile_libraries = fetch_profile_libraries(game_version, generation);
  auto list = document.find("libraries");
  // The same condition as in edit_launch_json: profile libraries go out only if the document has a
  // "libraries" array. They follow all of the document's own libraries, since parsing has
  // finished.
  if (list != document.end() && list->is_array()) {
    for (const ProfileJsonLibrary& profile_library : profile_libraries) library(profile_library.to_json());
  }
  return {std::move(id_text), std::move(document)};
}

std::pair<std::string, veltane::text::Json> fetch_launch_json(const std::string& game_version,
                                                              LoaderType type,
                                                              const std::string& loader_version,
                                                              Generation generation, Side side) {
  text::Json document =
      net::get_json_document(launch_json_url(game_version, type, loader_version, generation, side));
  // Read before any edit, both to refuse a document without an "id" early and because
  // edit_launch_json relies on an object. The libraries are fetched before the edit too, so a
  // failed fetch leaves no half-edited document.
  std::string id_text = launch_json_id(document);
  std::string vanilla_name = manifest::vanilla_profile_name(game_version, generation);
  auto libraries = fetch_profile_libraries(game_version, generation);
  meta::edit_launch_json(document, vanilla_name, libraries);
  return {std::move(id_text), std::move(document)};
}

}  // namespace veltane::services::meta
