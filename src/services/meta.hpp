// The loader metadata service: loader and intermediary versions, generations, profile libraries, and
// the loader launch JSONs adapted to the project's own intermediary mappings.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/generation.hpp"
#include "services/loader_type.hpp"
#include "text/json_record.hpp"

namespace veltane::services::meta {

struct LoaderVersion {
  std::string version;
  bool stable = false;
  std::string maven;
  std::string separator;
  std::int32_t build = 0;

  static LoaderVersion from_json(const text::Json& object);
  // Stable means: no "-" in the version text (the "stable" member does not count).
  bool is_stable() const;
};

struct IntermediaryVersion {
  std::string version;
  bool stable = false;
  std::string maven;

  static IntermediaryVersion from_json(const text::Json& object);
};

struct IntermediaryGenerations {
  std::uint32_t latest = 0;  // "latestIntermediaryGeneration"
  std::uint32_t stable = 0;  // "stableIntermediaryGeneration"

  static IntermediaryGenerations from_json(const text::Json& object);
};

struct ProfileJsonLibrary {
  std::string name;
  std::string url;

  static ProfileJsonLibrary from_json(const text::Json& object);
  text::Json to_json() const;  // {"name", "url"} in that order
};

// Starts the list of one loader type into the run's request plan (net/request_plan.hpp), for a fetch that
// comes later. Only the chosen loader's list is asked for: the other loader's service trouble is no
// concern of this run.
void prefetch_loader_versions(Generation generation, LoaderType type);
std::vector<LoaderVersion> fetch_loader_versions_type(Generation generation, LoaderType type);
std::vector<IntermediaryVersion> fetch_intermediary_versions(Generation generation);
IntermediaryGenerations fetch_intermediary_generations();
std::vector<ProfileJsonLibrary> fetch_profile_libraries(const std::string& game_version,
                                                        Generation generation);

// The loader's launch JSON for the side ("profile" for client, "server" for server), with
// "inheritsFrom" set to the vanilla profile name, the intermediary library renamed to the project's
// own, and the profile libraries appended. Returns the fetched document's "id" and the document.
std::pair<std::string, text::Json> fetch_launch_json(const std::string& game_version, LoaderType type,
                                                     const std::string& loader_version, Generation generation,
                                                     Side side);

// As fetch_launch_json, for a document whose library list may be long (the server's): each library, the
// intermediary renamed, goes to `library` as soon as it is read, then each profile library, and the
// document returned keeps an empty "libraries" list. The body is not kept once parsed.
std::pair<std::string, text::Json> fetch_launch_json(
    const std::string& game_version, LoaderType type, const std::string& loader_version,
    Generation generation, Side side, const std::function<void(text::Json&& library)>& library);

// URL building, exposed for tests.
std::string loader_versions_url(Generation generation, LoaderType type);
std::string intermediary_versions_url(Generation generation);
std::string intermediary_generations_url();
std::string profile_libraries_url(const std::string& game_version, Generation generation);
std::string launch_json_url(const std::string& game_version, LoaderType type,
                            const std::string& loader_version, Generation generation, Side side);

// The document edits of fetch_launch_json without the fetches, exposed for tests.
void edit_launch_json(text::Json& document, const std::string& vanilla_profile_name,
                      const std::vector<ProfileJsonLibrary>& libraries);

}  // namespace veltane::services::meta
