// The project's Maven repository query interface: latest release version and file of an artifact.
#pragma once

#include <filesystem>
#include <string>

#include "text/json_record.hpp"

namespace veltane::net::maven {

struct MavenVersion {
  bool is_snapshot = false;  // "isSnapshot"
  std::string version;
  static MavenVersion from_json(const Json& object);
};

inline constexpr const char* wendle_artifact = "wendle";

MavenVersion get_latest_version(const std::string& artifact_path);
std::string get_latest_release_file(const std::string& artifact_path);
void download_latest_release(const std::string& artifact_path, const std::filesystem::path& destination);

std::string latest_version_url(const std::string& artifact_path);
std::string latest_file_url(const std::string& artifact_path);

}  // namespace veltane::net::maven
