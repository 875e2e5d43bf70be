// What a host speaks on a connection: whether its transfers can share one connection (HTTP/2) or take
// one connection each (HTTP/1.1). Known once the connection's TLS handshake is done (ALPN), before any
// answer: the transfer driver uses it to decide, per host, whether a transfer waits for a connection that
// is busy or opens its own.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace veltane::net {

enum class HostProtocol {
  multiplexed,  // HTTP/2: every transfer to the host on one connection
  serial,       // HTTP/1.1: one transfer at a time per connection
  unknown,      // cannot be told here (a TLS library whose handshake result is not readable)
};

// "scheme://host[:port]" of `url`, lower-case: the transfers that may share connections have the same.
std::string url_origin(std::string_view url);

// What the connection of `easy` chose, read from the TLS library once libcurl has set it up (from
// CURLOPT_PREREQFUNCTION on). A connection without TLS speaks HTTP/1.1: the installer never offers
// HTTP/2 in clear text.
HostProtocol negotiated_protocol(CURL* easy);

}  // namespace veltane::net
