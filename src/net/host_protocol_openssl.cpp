// ALPN's choice from OpenSSL's handle (libcurl's CURLINFO_TLS_SSL_PTR is the connection's SSL*).
#include <openssl/ssl.h>

#include <string_view>

#include "net/host_protocol_tls.hpp"

namespace veltane::net {

HostProtocol tls_negotiated_protocol(const curl_tlssessioninfo& info) {
  if (info.backend != CURLSSLBACKEND_OPENSSL) return HostProtocol::unknown;
  const unsigned char* chosen = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(static_cast<const SSL*>(info.internals), &chosen, &length);
  // No ALPN at all is HTTP/1.1 too.
  const std::string_view protocol(reinterpret_cast<const char*>(chosen), chosen == nullptr ? 0 : length);
  return protocol == "h2" ? HostProtocol::multiplexed : HostProtocol::serial;
}

}  // namespace veltane::net
