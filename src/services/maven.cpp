// The project's Maven repository query interface.
#include "services/maven.hpp"

#include <fmt/format.h>

#include <utility>

#include "locales/catalogue.hpp"
#include "net/http.hpp"
#include "net/redact.hpp"
#include "net/request_plan.hpp"
#include "settings.hpp"

namespace veltane::services::maven {

namespace {

// A version goes into a URL path as one segment.
void check_version_segment(const std::string& version) {
  // An empty version would leave an empty segment, and "." or ".." would be resolved as a step
  // within the path.
  bool plain = !version.empty() && version != "." && version != "..";
  // Unsigned, because where char is signed the bytes from 0x80 up would be negative, fall below
  // 0x20 and make every non-ASCII version unusable.
  for (unsigned char c : version) {
    // A slash would start another segment, '?' or '#' would end the path, and '%' would begin an
    // escape: "1.0/2" is refused, "1.0+2" accepted.
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%') plain = false;
  }
  if (!plain) {
    // Dumping the version as a JSON string puts it in quotes and escapes control characters, so a
    // line break in it cannot split the error line.
    throw InstallerError(locales::translate(
        "maven.error.unusable_version",
        {{"version", text::Json(version).dump(-1, ' ', false, text::Json::error_handler_t::replace)}}));
  }
}

}  // namespace

MavenVersion MavenVersion::from_json(const text::Json& object) {
  return {text::required<bool>(object, "isSnapshot"), text::required<std::string>(object, "version")};
}

std::string latest_version_url(const std::string& artifact_path) {
  return settings::maven_url() + "/api/maven/latest/version/releases/net/veltanemc/" + artifact_path;
}

std::string latest_file_url(const std::string& artifact_path) {
  return settings::maven_url() + "/api/maven/latest/file/releases/net/veltanemc/" + artifact_path;
}

std::string release_file_url(const std::string& artifact_path, const std::string& version) {
  // The version appears as directory and in the file name: "demo" and "1.2" end in
  // "/demo/1.2/demo-1.2.jar". It is inserted unchanged, so callers here run
  // check_version_segment() first.
  return fmt::format("{}/net/veltanemc/{}/{}/{}-{}.jar", settings::maven_release_url(), artifact_path,
                     version, artifact_path, version);
}

MavenVersion get_latest_version(const std::string& artifact_path) {
  return net::get_json<MavenVersion>(latest_version_url(artifact_path));
}

std::vector<std::pair<net::HashAlgorithm, std::string>> checksum_files(const std::string& artifact_path,
                                                                       const std::string& version) {
  check_version_segment(version);
  return checksum_files_beside(release_file_url(artifact_path, version));
}

std::vector<std::pair<net::HashAlgorithm, std::string>> checksum_files_beside(const std::string& file_url) {
  // The order is the preference: find_checksum_beside() takes the first file that exists, so SHA-1
  // counts only where no SHA-256 is published.
  return {{net::HashAlgorithm::sha256, file_url + ".sha256"}, {net::HashAlgorithm::sha1, file_url + ".sha1"}};
}

namespace {

// Works through the list one file at a time, handing the step to the next file over as a callback.
// With two files, index 0 registers the callback and index 1, being the last, is a plain prefetch.
// An empty list does nothing.
void prefetch_checksum_files_from(std::vector<std::pair<net::HashAlgorithm, std::string>> files,
                                  std::size_t index) {
  if (index >= files.size()) return;
  // A copy, because `files` is moved into the callback while the URL is still needed for the call.
  const std::string url = files[index].second;
  if (index + 1 == files.size()) {
    net::prefetch(url, net::checksum_file_limit);
    return;
  }
  net::prefetch_if_absent(url, net::checksum_file_limit, [files = std::move(files), index] {
    prefetch_checksum_files_from(files, index + 1);
  });
}

}  // namespace

void prefetch_checksum_files(std::vector<std::pair<net::HashAlgorithm, std::string>> files) {
  prefetch_checksum_files_from(std::move(files), 0);
}

std::optional<net::Checksum> find_published_checksum(const std::string& artifact_path,
                                                     const std::string& version,
                                                     const FetchIfPresent& fetch_if_present) {
  check_version_segment(version);
  return find_checksum_beside(release_file_url(artifact_path, version), fetch_if_present);
}

std::optional<net::Checksum> find_checksum_beside(const std::string& file_url,
                                                  const FetchIfPresent& fetch_if_present) {
  for (const auto& [algorithm, url] : checksum_files_beside(file_url)) {
    const std::optional<std::string> text = fetch_if_present(url);
    // Only an absent file leads on to the next algorithm. One that exists but holds no readable
    // digest is an error, so a damaged SHA-256 file does not quietly lower the check to SHA-1.
    if (!text) continue;
    std::optional<net::Checksum> checksum = net::parse_checksum_file(algorithm, *text);
    if (!checksum) {
      throw InstallerError(locales::translate(
          "maven.error.no_digest",
          {{"url", net::redact_credentials(url)}, {"hash", std::string(net::hash_name(algorithm))}}));
    }
    return checksum;
  }
  // No checksum file exists at all; the caller gets an empty result, not an error.
  return std::nullopt;
}

LatestRelease get_latest_release(const std::string& artifact_path) {
  MavenVersion latest = get_latest_version(artifact_path);
  // The checksum is looked up for exactly the version just reported, and that version is moved out
  // only after this call has used it.
  std::optional<net::Checksum> checksum = find_published_checksum(
      artifact_path, latest.version,
      [](const std::string& url) { return net::get_bytes_if_present(url, net::checksum_file_limit); });
  return {std::move(latest.version), std::move(checksum)};
}

std::string get_release_file(const std::string& artifact_path, const LatestRelease& release) {
  const std::string url = latest_file_url(artifact_path);
  std::string bytes = net::get_bytes(url, net::library_jar_limit);
  // The digest is computed with the algorithm of the published checksum, as digests of different
  // algorithms cannot be compared. A release without a checksum skips this step.
  if (release.checksum)
    net::check_checksum(url, *release.checksum, net::hex_digest(release.checksum->algorithm, bytes));
  return bytes;
}

void download_latest_release(const std::string& artifact_path, const std::filesystem::path& destination) {
  // Uses the same link and size limit as get_release_file(), but the file goes to `destination`
  // instead of being returned in memory.
  net::download_file(latest_file_url(artifact_path), destination, net::library_jar_limit);
}

}  // namespace veltane::services::maven
