// CLIENT: the process-wide HTTP client: the fixed request settings, and one pool (a libcurl share handle of
// connections, TLS sessions and DNS answers) per thread that every request's easy handle made on that
// thread joins.
//
// Pools are per thread because libcurl does not support one connection cache used by multi handles that
// run on different threads at once: a transfer that waits (CURLOPT_PIPEWAIT) for a connection being set up
// by another thread's multi handle is never woken by its own, and two request plans on two threads stalled
// in curl_multi_poll. A thread's easy handles must be run on that thread (as RequestPlan and
// ParallelDownloads do).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "net/curl_handles.hpp"

namespace spdlog {
class logger;
}

namespace veltane::net {

class Client {
 public:
  // Built on first use, exactly once even when several threads ask at the same time; never destroyed.
  static Client& instance();

  // Gives a fresh easy handle every setting of a request for `url` (user agent, headers, redirects,
  // proxies, TLS trust, timeouts, a progress callback that aborts it on SIGINT/SIGTERM) and joins it to
  // this thread's pool. Reads the timeout settings, so it fails with an InstallerError when they are
  // invalid.
  void configure(EasyHandle& easy, const std::string& url) const;
  // Asks for the body gzip-compressed, when this libcurl can decode it (libcurl then hands over the
  // decoded bytes).
  void accept_gzip(EasyHandle& easy) const;

  // The "veltane_installer::http" logger: requests at debug level, libcurl's own talk at trace level.
  spdlog::logger& log() const { return *logger_; }

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

 private:
  Client();
  bool decodes_gzip_ = false;
  StringList headers_;
  std::shared_ptr<spdlog::logger> logger_;
};

// While it lives, what this thread's transfers write to their connections is held back and then leaves
// in as few packets as it fills (Linux: TCP_CORK; elsewhere nothing). Many requests started together —
// HTTP/2 streams on one connection — then go out in a few full packets instead of one each: a
// connection's congestion window counts packets, and a young one lets about ten through per round trip.
class SendBatch {
 public:
  SendBatch();
  ~SendBatch();
  SendBatch(const SendBatch&) = delete;
  SendBatch& operator=(const SendBatch&) = delete;
};

}  // namespace veltane::net
