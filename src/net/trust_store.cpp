// Choosing the certificates that HTTPS requests trust.
#include "net/trust_store.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace veltane::net {
namespace {

// A variable set to an empty string counts as unset, so it does not stop the search for another
// store.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

#ifndef _WIN32
// The error_code overload keeps this from throwing: a path that cannot be examined counts as
// absent, and the search moves on.
bool exists_here(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}
#endif

}  // namespace

TrustStore choose_trust_store(const std::optional<std::string>& cert_file,
                              const std::optional<std::string>& cert_dir, const char* built_in_file,
                              const char* built_in_dir,
                              const std::function<bool(const std::string&)>& exists) {
  if (cert_file || cert_dir) return {cert_file, cert_dir};
  // One existing built-in path is enough, and the empty result tells the caller to leave libcurl's
  // setting alone. With no built-in file but an existing built-in folder, the system bundles below
  // are not looked at.
  for (const char* built_in : {built_in_file, built_in_dir}) {
    if (built_in != nullptr && *built_in != '\0' && exists(built_in)) return {};
  }
  for (std::string_view file : system_bundle_files) {
    if (exists(std::string(file))) return {std::string(file), std::nullopt};
  }
  for (std::string_view dir : system_bundle_dirs) {
    if (exists(std::string(dir))) return {std::nullopt, std::string(dir)};
  }
  return {};
}

TrustStore trust_store() {
  auto cert_file = environment("SSL_CERT_FILE");
  auto cert_dir = environment("SSL_CERT_DIR");
  if (cert_file || cert_dir) return {cert_file, cert_dir};
#ifdef _WIN32
  // Schannel trusts Windows' own store.
  return {};
#else
  // Initialised once, on the first call that finds neither variable set. The variables are read
  // before this on each call, so a later change to them still counts, while a bundle installed
  // later goes unnoticed.
  static const TrustStore system = [] {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    // The struct has cainfo and capath only from this age on; reading them from an older libcurl
    // would go past what it filled in.
    const bool knows_store = curl->age >= CURLVERSION_SEVENTH;
    return choose_trust_store(std::nullopt, std::nullopt, knows_store ? curl->cainfo : nullptr,
                              knows_store ? curl->capath : nullptr, exists_here);
  }();
  return system;
#endif
}

}  // namespace veltane::net
