// Turns libcurl's result codes into the causes a person can act on.
#include "net/transfer_failure.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "locales/catalogue.hpp"

namespace veltane::net {
namespace {

struct HostAndPort {
  std::string host;
  std::string port;
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

std::optional<HostAndPort> host_of(std::string_view url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto host = url_part(parsed.get(), CURLUPART_HOST, 0);
  auto port = url_part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!host) return std::nullopt;
  return HostAndPort{std::move(*host), port.value_or("")};
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// libcurl's detail, or its generic text when there is none: never both, as the detail usually ends with
// the generic text already.
std::string curl_cause(const TransferFailure& failure) {
  if (!failure.detail.empty()) return std::string(failure.detail);
  return curl_easy_strerror(failure.result);
}

// A chain that ends in a CA we do not trust, as opposed to a name mismatch or an expired certificate,
// where adding a CA would not help.
bool untrusted_issuer(std::string_view detail) {
  return !contains(detail, "host name") && !contains(detail, "WRONG_PRINCIPAL") &&
         !contains(detail, "expired") && !contains(detail, "EXPIRED");
}

constexpr const char* add_a_ca =
#ifdef _WIN32
    "net.cause.add_a_ca_windows";
#else
    "net.cause.add_a_ca";
#endif

// A handshake that failed because the server has no TLS version in common with us (we take 1.2 and later):
// OpenSSL's texts when the server refuses our versions or offers an older one, and Schannel's.
bool old_tls_only(std::string_view detail) {
  return contains(detail, "protocol version") || contains(detail, "unsupported protocol") ||
         contains(detail, "SEC_E_UNSUPPORTED_FUNCTION") || contains(detail, "SEC_E_ALGORITHM_MISMATCH");
}

}  // namespace

std::string describe_transfer_failure(const TransferFailure& failure) {
  const auto target = host_of(failure.url);
  const std::string host = target ? target->host : std::string(failure.url);
  switch (failure.result) {
    case CURLE_COULDNT_CONNECT: {
      const std::string where =
          target && !target->port.empty()
              ? locales::translate("net.cause.host_port", {{"host", host}, {"port", target->port}})
              : host;
      if (failure.os_error != 0) {
        return locales::translate(
            "net.cause.no_connection_because",
            {{"host", where},
             {"reason", std::system_category().message(static_cast<int>(failure.os_error))}});
      }
      return locales::translate("net.cause.no_connection", {{"host", where}});
    }
    case CURLE_COULDNT_RESOLVE_HOST:
      return locales::translate("net.cause.unknown_host", {{"host", host}});
    case CURLE_PEER_FAILED_VERIFICATION: {
      std::string detail(failure.detail);
      if (constexpr std::string_view prefix = "SSL certificate problem: "; detail.starts_with(prefix)) {
        detail.erase(0, prefix.size());
      }
      std::string text = detail.empty() ? locales::translate("net.cause.untrusted", {{"host", host}})
                                        : locales::translate("net.cause.untrusted_because",
                                                             {{"host", host}, {"detail", detail}});
      if (untrusted_issuer(detail)) text = locales::translate(add_a_ca, {{"cause", text}});
      return text;
    }
    case CURLE_SSL_CONNECT_ERROR:
      if (old_tls_only(failure.detail)) {
        return locales::translate("net.cause.old_tls",
                                  {{"host", host}, {"detail", std::string(failure.detail)}});
      }
      return curl_cause(failure);
    default:
      return curl_cause(failure);
  }
}

}  // namespace veltane::net
