#include "net/transfer_failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace veltane::net {
namespace {

struct FailureCase {
  const char* name;
  TransferFailure failure;
  std::string expected;
};

class TransferFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(TransferFailureTest, SaysTheHostAndTheCauseOnce) {
  EXPECT_EQ(describe_transfer_failure(GetParam().failure), GetParam().expected);
}

constexpr const char* meta = "https://meta.example:8443/v3/versions/game";

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferFailureTest,
    testing::Values(
        FailureCase{"refused",
                    {CURLE_COULDNT_CONNECT, meta,
                     "Failed to connect to meta.example port 8443 after 0 ms: "
                     "Couldn't connect to server",
                     ECONNREFUSED},
                    "could not connect to meta.example port 8443: Connection refused"},
        FailureCase{"refused_default_port",
                    {CURLE_COULDNT_CONNECT, "https://meta.example/x", "", EHOSTUNREACH},
                    "could not connect to meta.example port 443: No route to host"},
        FailureCase{"connect_without_errno",
                    {CURLE_COULDNT_CONNECT, meta, "", 0},
                    "could not connect to meta.example port 8443"},
        FailureCase{"unknown_host",
                    {CURLE_COULDNT_RESOLVE_HOST, meta, "Could not resolve host: meta.example", 0},
                    "could not resolve the host name meta.example"},
        FailureCase{
            "name_mismatch",
            {CURLE_PEER_FAILED_VERIFICATION, meta,
             "SSL: no alternative certificate subject name matches target host name 'meta.example'", 0},
            "the certificate of meta.example is not trusted (SSL: no alternative certificate subject name "
            "matches target host name 'meta.example')"},
        FailureCase{
            "expired",
            {CURLE_PEER_FAILED_VERIFICATION, meta, "SSL certificate problem: certificate has expired", 0},
            "the certificate of meta.example is not trusted (certificate has expired)"},
        FailureCase{"server_refuses_our_tls_versions",
                    {CURLE_SSL_CONNECT_ERROR, meta,
                     "OpenSSL/3.0.19: error:0A00042E:SSL routines::tlsv1 alert protocol version", 0},
                    "meta.example offers no TLS version this installer accepts: it needs TLS 1.2 or later "
                    "(OpenSSL/3.0.19: error:0A00042E:SSL routines::tlsv1 alert protocol version)"},
        FailureCase{"server_offers_an_older_tls",
                    {CURLE_SSL_CONNECT_ERROR, meta,
                     "OpenSSL/3.0.19: error:0A000102:SSL routines::unsupported protocol", 0},
                    "meta.example offers no TLS version this installer accepts: it needs TLS 1.2 or later "
                    "(OpenSSL/3.0.19: error:0A000102:SSL routines::unsupported protocol)"},
        FailureCase{"other_handshake_failure",
                    {CURLE_SSL_CONNECT_ERROR, meta,
                     "OpenSSL/3.0.19: error:0A000410:SSL routines::sslv3 alert handshake failure", 0},
                    "OpenSSL/3.0.19: error:0A000410:SSL routines::sslv3 alert handshake failure"},
        FailureCase{"detail_alone",
                    {CURLE_RECV_ERROR, meta, "Connection reset by peer", 0},
                    "Connection reset by peer"},
        FailureCase{"generic_text_without_detail",
                    {CURLE_GOT_NOTHING, meta, "", 0},
                    "Server returned nothing (no headers, no data)"}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return std::string(param_info.param.name); });

TEST(TransferFailure, AnUntrustedIssuerSaysHowToTrustACa) {
  const std::string text =
      describe_transfer_failure({CURLE_PEER_FAILED_VERIFICATION, meta,
                                 "SSL certificate problem: unable to get local issuer certificate", 0});
  EXPECT_EQ(text.rfind(
                "the certificate of meta.example is not trusted (unable to get local issuer certificate). If "
                "it uses a certificate from a private CA, name the CA's certificate file (PEM) in "
                "SSL_CERT_FILE",
                0),
            0u)
      << text;
}

}  // namespace
}  // namespace veltane::net
