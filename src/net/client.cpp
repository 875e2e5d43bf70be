// Building CLIENT and configuring each request's easy handle.
#include "net/client.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "errors.hpp"
#include "net/redact.hpp"
#include "net/trust_store.hpp"
#include "runtime/interrupt.hpp"
#include "runtime/logging.hpp"
#include "settings.hpp"

namespace veltane::net {
namespace {

constexpr const char* logger_name = "veltane_installer::http";

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool starts_with_http(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  return url.size() >= scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// libcurl's verbose output, one log record per line; header values carrying credentials are hidden.
int trace_curl(CURL*, curl_infotype type, char* data, size_t size, void* user) noexcept {
  try {
    auto& logger = *static_cast<spdlog::logger*>(user);
    const char* prefix = nullptr;
    switch (type) {
      case CURLINFO_TEXT:
        prefix = "*";
        break;
      case CURLINFO_HEADER_IN:
        prefix = "<";
        break;
      case CURLINFO_HEADER_OUT:
        prefix = ">";
        break;
      default:
        return 0;
    }
    std::string_view text(data, size);
    while (!text.empty()) {
      std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) {
        logger.trace("{} {}", prefix,
                     type == CURLINFO_TEXT ? redact_credentials(line) : redact_header_line(line));
      }
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  } catch (...) {
    // Logging must never break a transfer.
  }
  return 0;
}

// Every transfer stops within one libcurl round once the user interrupts the installer, and once nothing
// has moved for the stall timeout since the request went out (libcurl calls this at least once a second
// while a transfer waits; the transfer drivers poll no longer than that).
int watch_transfer(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) noexcept {
  if (runtime::interrupt::requested()) return 1;
  auto& watch = *static_cast<StallWatch*>(data);
  const auto now = std::chrono::steady_clock::now();
  if (received + sent != watch.moved) {
    watch.moved = received + sent;
    watch.last_moved = now;
    return 0;
  }
  if (now - watch.last_moved < watch.limit) return 0;
  watch.stalled = true;
  return 1;
}

// This thread's pool, made on its first request. Used by one thread only, so it needs no locks. Its
// connections close when the thread ends, after every transfer of the thread is gone.
struct Pool {
#ifdef TCP_CORK
  // The pool's open sockets, for SendBatch. Declared before the share handle, whose cleanup closes the
  // last connections through close_socket. (Only where SendBatch does something: on Windows a
  // thread-local with more to destroy than the share handle broke the heap at exit under Wine.)
  std::unordered_set<curl_socket_t> sockets;
#endif
  ShareHandle share;
  Pool() {
    share.set(CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    share.set(CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    share.set(CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
};

Pool& thread_pool() {
  thread_local Pool pool;
  return pool;
}

#ifdef TCP_CORK
int socket_opened(void* pool, curl_socket_t socket, curlsocktype) noexcept {
  try {
    static_cast<Pool*>(pool)->sockets.insert(socket);
  } catch (...) {
    // Not batched, that is all.
  }
  return CURL_SOCKOPT_OK;
}

int close_socket(void* pool, curl_socket_t socket) noexcept {
  static_cast<Pool*>(pool)->sockets.erase(socket);
  return ::close(socket);
}

void set_cork(int on) noexcept {
  for (curl_socket_t socket : thread_pool().sockets)
    ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);  // a socket that cannot is simply not held
}
#endif

}  // namespace

Client& Client::instance() {
  // Deliberately leaked: transfers on other threads may still use its settings while statics are destroyed.
  static Client* const client = new Client();
  return *client;
}

Client::Client() : logger_(runtime::logger(logger_name)) {
  check_curl(curl_global_init(CURL_GLOBAL_DEFAULT), "curl_global_init");
  headers_.append("Accept: */*");
  const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
  decodes_gzip_ = version != nullptr && (version->features & CURL_VERSION_LIBZ) != 0;
}

void Client::accept_gzip(EasyHandle& easy) const {
  if (decodes_gzip_) easy.set(CURLOPT_ACCEPT_ENCODING, "gzip");
}

void Client::configure(EasyHandle& easy, const std::string& url) const {
  const long connect_seconds = static_cast<long>(settings::connect_timeout().count());
  const long stall_seconds = static_cast<long>(settings::stall_timeout().count());

  easy.set_url(url);
  Pool& pool = thread_pool();
  easy.set(CURLOPT_SHARE, pool.share.get());
#ifdef TCP_CORK
  easy.set(CURLOPT_SOCKOPTFUNCTION, &socket_opened);
  easy.set(CURLOPT_SOCKOPTDATA, static_cast<void*>(&pool));
  easy.set(CURLOPT_CLOSESOCKETFUNCTION, &close_socket);
  easy.set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(&pool));
#endif
  easy.set(CURLOPT_NOSIGNAL, 1L);
  // A plain-http base address is the user's own choice (a local mirror); a redirect is the server's, and
  // must not downgrade the transfer to plain http or leave HTTP altogether.
#if LIBCURL_VERSION_NUM >= 0x075500
  easy.set(CURLOPT_PROTOCOLS_STR, "http,https");
  easy.set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
  easy.set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  easy.set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
  easy.set(CURLOPT_USERAGENT, settings::user_agent);
  easy.set(CURLOPT_HTTPHEADER, headers_.get());
  easy.set(CURLOPT_FOLLOWLOCATION, 1L);
  easy.set(CURLOPT_MAXREDIRS, 10L);
  easy.set(CURLOPT_MAXAGE_CONN, 90L);
  easy.set(CURLOPT_TCP_KEEPALIVE, 1L);
  // A repeat connection to a server that allows it sends the request with its SYN: one round trip less.
  // Not every platform has it (Windows before 10 1607, some TLS back-ends): then it is simply not used.
  easy.set_if_built_in(CURLOPT_TCP_FASTOPEN, 1L);
  easy.set(CURLOPT_CONNECTTIMEOUT, connect_seconds);
  // A transfer fails when nothing moves for the stall period (watch_transfer, which sees it within a
  // second); libcurl's check of fewer than 1 byte per second stays as a backstop, two seconds later, so
  // that it never races the watch (with the same period it sometimes fired first, with its own message).
  easy.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  easy.set(CURLOPT_LOW_SPEED_TIME, stall_seconds + 2);
  easy.stall_watch().limit = settings::stall_timeout();
  easy.set(CURLOPT_XFERINFOFUNCTION, &watch_transfer);
  easy.set(CURLOPT_XFERINFODATA, static_cast<void*>(&easy.stall_watch()));
  easy.set(CURLOPT_NOPROGRESS, 0L);

  easy.set(CURLOPT_SSL_VERIFYPEER, 1L);
  easy.set(CURLOPT_SSL_VERIFYHOST, 2L);
  // TLS 1.0 and 1.1 are broken and every service speaks 1.2; libcurl's default would still take them
  // (Schannel on older Windows, or an OpenSSL configured to allow them).
  easy.set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  easy.set_if_built_in(CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // libcurl ignores the OpenSSL variables, and a libcurl built without a store of its own (the portable
  // download's) is told where this system keeps its certificates. HTTPS proxies are verified against the
  // same trust.
  const TrustStore trust = trust_store();
  if (trust.file) {
    easy.set(CURLOPT_CAINFO, trust.file->c_str());
    easy.set_if_built_in(CURLOPT_PROXY_CAINFO, trust.file->c_str());
  }
  if (trust.dir) {
    easy.set_if_built_in(CURLOPT_CAPATH, trust.dir->c_str());
    easy.set_if_built_in(CURLOPT_PROXY_CAPATH, trust.dir->c_str());
  }

  // libcurl reads every proxy variable except upper-case HTTP_PROXY (a CGI safety rule that does not
  // apply to a command-line program), so that one is applied here; NO_PROXY still takes precedence.
  if (starts_with_http(url) && !environment("http_proxy")) {
    if (auto proxy = environment("HTTP_PROXY")) {
      easy.set(CURLOPT_PROXY, proxy->c_str());
      auto no_proxy = environment("no_proxy");
      if (!no_proxy) no_proxy = environment("NO_PROXY");
      if (no_proxy) easy.set(CURLOPT_NOPROXY, no_proxy->c_str());
    }
  }

  if (logger_->should_log(spdlog::level::trace)) {
    easy.set(CURLOPT_DEBUGFUNCTION, &trace_curl);
    easy.set(CURLOPT_DEBUGDATA, static_cast<void*>(logger_.get()));
    easy.set(CURLOPT_VERBOSE, 1L);
  }
}

#ifdef TCP_CORK
SendBatch::SendBatch() {
  set_cork(1);
}

SendBatch::~SendBatch() {
  set_cork(0);
}
#else
SendBatch::SendBatch() = default;
SendBatch::~SendBatch() = default;
#endif

}  // namespace veltane::net
