// The project's Maven repository query interface: latest release version and file of an artifact, and
// the checksums the repository publishes beside its files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/checksum.hpp"
#include "text/json_record.hpp"

namespace veltane::services::maven {

struct MavenVersion {
  bool is_snapshot = false;  // "isSnapshot"
  std::string version;
  static MavenVersion from_json(const text::Json& object);
};

inline constexpr const char* wendle_artifact = "wendle";

MavenVersion get_latest_version(const std::string& artifact_path);

// The latest release and the checksum the repository publishes for it, if any (find_published_checksum).
struct LatestRelease {
  std::string version;
  std::optional<net::Checksum> checksum;
};
LatestRelease get_latest_release(const std::string& artifact_path);
// The latest release file, checked against `release`'s checksum when there is one.
std::string get_release_file(const std::string& artifact_path, const LatestRelease& release);
void download_latest_release(const std::string& artifact_path, const std::filesystem::path& destination);

std::string latest_version_url(const std::string& artifact_path);
std::string latest_file_url(const std::string& artifact_path);
// Release `version` in the repository's Maven layout: <release url>/net/veltanemc/<artifact>/<version>/
// <artifact>-<version>.jar.
std::string release_file_url(const std::string& artifact_path, const std::string& version);

// GETs a URL; an empty optional for a 404 answer.
using FetchIfPresent = std::function<std::optional<std::string>(const std::string& url)>;

// The checksum files of release `version` of the artifact, in the order they are looked for: its
// ".sha256" file, then its ".sha1" file. A version that cannot be part of a URL path is an InstallerError.
std::vector<std::pair<net::HashAlgorithm, std::string>> checksum_files(const std::string& artifact_path,
                                                                       const std::string& version);

// The checksum files a Maven repository publishes beside the file at `file_url`, in the order they are
// looked for: its ".sha256" file, then its ".sha1" file.
std::vector<std::pair<net::HashAlgorithm, std::string>> checksum_files_beside(const std::string& file_url);

// Starts the checksum files `files` (from checksum_files or checksum_files_beside) ahead of the lookup,
// in the order it reads them: each further one only once the one before has answered that it is absent,
// so a repository that publishes the first is not asked for the others. Nothing without a request plan.
void prefetch_checksum_files(std::vector<std::pair<net::HashAlgorithm, std::string>> files);

// The digest the repository publishes beside the file at `file_url` (see checksum_files_beside); none
// when neither file exists (404). Any other failure, or a checksum file that holds no digest, is an
// InstallerError.
std::optional<net::Checksum> find_checksum_beside(const std::string& file_url,
                                                  const FetchIfPresent& fetch_if_present);

// The digest the repository publishes beside release `version` of the artifact: its ".sha256" file, else
// its ".sha1" file; none when neither exists (404), so such a release is taken unchecked. Any other
// failure, a version that cannot be part of a URL path, or a checksum file that holds no digest is an
// InstallerError.
std::optional<net::Checksum> find_published_checksum(const std::string& artifact_path,
                                                     const std::string& version,
                                                     const FetchIfPresent& fetch_if_present);

}  // namespace veltane::services::maven
