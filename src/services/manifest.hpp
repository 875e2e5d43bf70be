// The game version manifest site: manifests per generation, vanilla launch JSONs, version details, LWJGL.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/generation.hpp"
#include "text/json_record.hpp"

namespace veltane::services::manifest {

struct LatestVersions {
  std::string old_alpha, classic_server, alpha_server, old_beta, snapshot, release, pending;
  static LatestVersions from_json(const text::Json& object);
};

struct MinecraftVersion {
  std::string id;
  std::string type;
  std::string url;
  std::chrono::sys_seconds release_time;  // "releaseTime", RFC 3339, held in UTC
  std::string details;

  static MinecraftVersion from_json(const text::Json& object);
  // Everything but "release", "snapshot" and "pending" is historical.
  bool is_historical() const;
};

struct VersionManifest {
  LatestVersions latest;
  std::vector<MinecraftVersion> versions;
  static VersionManifest from_json(const text::Json& object);
};

struct VersionDownload {
  std::string sha1;
  std::uint32_t size = 0;
  std::string url;
  static VersionDownload from_json(const text::Json& object);
};

struct VersionDownloads {
  std::optional<VersionDownload> client;
  std::optional<VersionDownload> server;
  static VersionDownloads from_json(const text::Json& object);
  // The download for the side, or the catalogue's "no download for side" error.
  const VersionDownload& for_side(Side side) const;
};

struct VersionDetails {
  std::optional<text::Json> libraries;
  std::string normalized_version;
  VersionDownloads downloads;
  static VersionDetails from_json(const text::Json& object);
};

VersionManifest fetch_version_manifest(Generation generation);
std::string version_manifest_url(Generation generation);

// "<id>-gen<N>", N from the generation or else the service's stable generation.
std::string vanilla_profile_name(const std::string& version_id, Generation generation);

// The vanilla launch JSON with its "id" set to the vanilla profile name, as compact JSON text.
std::pair<std::string, std::string> fetch_launch_json(const MinecraftVersion& version, Generation generation);
// The steps of fetch_launch_json without the fetches, exposed for tests: reading the fetched text
// (an object, or an InstallerError), and the document with its "id" set, as compact JSON text.
text::Json read_launch_json(const std::string& text);
std::string with_profile_id(text::Json document, const std::string& profile_name);

VersionDetails fetch_version_details(const MinecraftVersion& version);

struct LwjglLibrary {
  std::string url;      // the library's "downloads"."artifact"."url"; empty when absent
  std::string version;  // third field of the library name
};
LwjglLibrary find_lwjgl_url_version(const MinecraftVersion& version);
// The lookup on an already fetched launch JSON, exposed for tests.
LwjglLibrary find_lwjgl_in(const text::Json& launch_json, const std::string& version_id);

}  // namespace veltane::services::manifest
