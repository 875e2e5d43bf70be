// The TLS library's side of negotiated_protocol: one implementation per TLS library libcurl is built with.
#pragma once

#include <curl/curl.h>

#include "net/host_protocol.hpp"

namespace veltane::net {

// The protocol ALPN chose on the connection whose TLS state `info` holds (info.internals is not null).
HostProtocol tls_negotiated_protocol(const curl_tlssessioninfo& info);

}  // namespace veltane::net
