// Which certificates a request trusts: the OpenSSL variables first, then libcurl's own store where it
// exists, then the bundle where the distribution keeps it.
#include "net/trust_store.hpp"

#include <gtest/gtest.h>

#include <set>

namespace veltane::net {
namespace {

TEST(TrustStore, ChoosesBetweenVariablesBuiltInStoreAndDistributionBundles) {
  using Paths = std::set<std::string>;
  const auto none = std::optional<std::string>();
  struct Case {
    const char* what;
    std::optional<std::string> cert_file, cert_dir;
    const char* built_in_file;
    const char* built_in_dir;
    Paths present;
    TrustStore expected;
  };
  const Case cases[] = {
      {"SSL_CERT_FILE wins over everything",
       "/ca.pem",
       none,
       "/etc/ssl/certs/ca-certificates.crt",
       nullptr,
       {"/etc/ssl/certs/ca-certificates.crt"},
       {"/ca.pem", none}},
      {"SSL_CERT_DIR alone",
       none,
       "/certs",
       nullptr,
       nullptr,
       {"/etc/pki/tls/certs/ca-bundle.crt"},
       {none, "/certs"}},
      {"both variables", "/ca.pem", "/certs", nullptr, nullptr, {}, {"/ca.pem", "/certs"}},
      {"a variable naming a missing file is still obeyed",
       "/missing.pem",
       none,
       nullptr,
       nullptr,
       {},
       {"/missing.pem", none}},
      {"libcurl's own bundle exists: left to libcurl",
       none,
       none,
       "/etc/ssl/certs/ca-certificates.crt",
       "/etc/ssl/certs",
       {"/etc/ssl/certs/ca-certificates.crt", "/etc/ssl/certs"},
       {}},
      {"libcurl's own folder exists: left to libcurl",
       none,
       none,
       "/gone.crt",
       "/etc/ssl/certs",
       {"/etc/ssl/certs", "/etc/pki/tls/certs/ca-bundle.crt"},
       {}},
      {"Debian's bundle, built without a store",
       none,
       none,
       nullptr,
       nullptr,
       {"/etc/ssl/certs/ca-certificates.crt", "/etc/ssl/certs"},
       {"/etc/ssl/certs/ca-certificates.crt", none}},
      {"Fedora, built on Debian",
       none,
       none,
       "/etc/ssl/certs/ca-certificates.crt",
       "",
       {"/etc/pki/tls/certs/ca-bundle.crt", "/etc/pki/tls/certs"},
       {"/etc/pki/tls/certs/ca-bundle.crt", none}},
      {"openSUSE",
       none,
       none,
       "",
       "",
       {"/etc/ssl/ca-bundle.pem", "/etc/ssl/certs"},
       {"/etc/ssl/ca-bundle.pem", none}},
      {"only a folder of hashed files",
       none,
       none,
       nullptr,
       nullptr,
       {"/etc/ssl/certs"},
       {none, "/etc/ssl/certs"}},
      {"nothing anywhere", none, none, nullptr, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::string& path) { return c.present.count(path) > 0; };
    const TrustStore chosen =
        choose_trust_store(c.cert_file, c.cert_dir, c.built_in_file, c.built_in_dir, exists);
    EXPECT_EQ(chosen.file, c.expected.file) << c.what;
    EXPECT_EQ(chosen.dir, c.expected.dir) << c.what;
  }
}

}  // namespace
}  // namespace veltane::net
