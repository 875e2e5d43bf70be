// The origin of a URL, and the protocol a connection negotiated, as far as libcurl tells it.
#include "net/host_protocol.hpp"

#include <algorithm>
#include <cctype>

#include "net/host_protocol_tls.hpp"

namespace veltane::net {

std::string url_origin(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t authority = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const std::size_t end = url.find_first_of("/?#", authority);
  std::string origin(url.substr(0, end));
  std::ranges::transform(origin, origin.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

HostProtocol negotiated_protocol(CURL* easy) {
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr)
    return HostProtocol::unknown;
  if (info->internals == nullptr) {
    // No TLS on this connection: plain HTTP/1.1, unless libcurl simply had no TLS state to show.
    const char* scheme = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme != nullptr &&
        url_origin(scheme) == "http")
      return HostProtocol::serial;
    return HostProtocol::unknown;
  }
  return tls_negotiated_protocol(*info);
}

}  // namespace veltane::net
