// Which certificates HTTPS requests trust: the files the OpenSSL variables name, libcurl's own store, or,
// for a libcurl built without one (the portable Linux download), the bundle where this distribution keeps it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltane::net {

struct TrustStore {
  std::optional<std::string> file;  // a bundle of PEM certificates (CURLOPT_CAINFO)
  std::optional<std::string> dir;   // a folder of hashed certificate files (CURLOPT_CAPATH)
  bool operator==(const TrustStore&) const = default;
};

// Where Linux distributions keep the system's certificates, in the order they are tried: Debian, Ubuntu,
// Arch, SteamOS, Gentoo and Alpine; Fedora, RHEL and CentOS; openSUSE; Fedora's extracted bundle; the
// BSD-style file some use; then Debian-style folders of hashed files.
inline constexpr std::string_view system_bundle_files[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};
inline constexpr std::string_view system_bundle_dirs[] = {"/etc/ssl/certs", "/etc/pki/tls/certs"};

// SSL_CERT_FILE and SSL_CERT_DIR when either is set (OpenSSL's variables, which libcurl ignores); else
// nothing when libcurl's built-in file or folder exists here (it is used as it stands); else the first
// of the system's bundle files, or failing those folders, that `exists`. Empty when there is none: the
// request then fails with the certificate error that says what to do.
TrustStore choose_trust_store(const std::optional<std::string>& cert_file,
                              const std::optional<std::string>& cert_dir, const char* built_in_file,
                              const char* built_in_dir,
                              const std::function<bool(const std::string&)>& exists);

// choose_trust_store for this process: the environment now, libcurl's built-in store and the file system
// (looked at once).
TrustStore trust_store();

}  // namespace veltane::net
