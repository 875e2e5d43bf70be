// The project's Maven repository query interface.
#include "services/maven.hpp"

#include "net/http.hpp"
#include "settings.hpp"

namespace veltane::net::maven {

MavenVersion MavenVersion::from_json(const Json& object) {
  return {required<bool>(object, "isSnapshot"), required<std::string>(object, "version")};
}

std::string latest_version_url(const std::string& artifact_path) {
  return settings::maven_url() + "/api/maven/latest/version/releases/net/veltanemc/" + artifact_path;
}

std::string latest_file_url(const std::string& artifact_path) {
  return settings::maven_url() + "/api/maven/latest/file/releases/net/veltanemc/" + artifact_path;
}

MavenVersion get_latest_version(const std::string& artifact_path) {
  return get_json<MavenVersion>(latest_version_url(artifact_path));
}

std::string get_latest_release_file(const std::string& artifact_path) {
  return get_bytes(latest_file_url(artifact_path));
}

void download_latest_release(const std::string& artifact_path, const std::filesystem::path& destination) {
  download_file(latest_file_url(artifact_path), destination);
}

}  // namespace veltane::net::maven
