// ALPN's choice from Schannel's security context (libcurl's CURLINFO_TLS_SSL_PTR is its CtxtHandle*).
// First: curl.h brings winsock2.h, which must come before windows.h.
#include "net/host_protocol_tls.hpp"

#define SECURITY_WIN32
#include <windows.h>

// Need windows.h first.
#include <security.h>

#include <string_view>

namespace veltane::net {

HostProtocol tls_negotiated_protocol(const curl_tlssessioninfo& info) {
  if (info.backend != CURLSSLBACKEND_SCHANNEL) return HostProtocol::unknown;
  SecPkgContext_ApplicationProtocol chosen{};
  auto* context = static_cast<CtxtHandle*>(info.internals);
  if (QueryContextAttributesA(context, SECPKG_ATTR_APPLICATION_PROTOCOL, &chosen) != SEC_E_OK)
    return HostProtocol::unknown;
  if (chosen.ProtoNegoStatus != SecApplicationProtocolNegotiationStatus_Success) return HostProtocol::serial;
  const std::string_view protocol(reinterpret_cast<const char*>(chosen.ProtocolId), chosen.ProtocolIdSize);
  return protocol == "h2" ? HostProtocol::multiplexed : HostProtocol::serial;
}

}  // namespace veltane::net
