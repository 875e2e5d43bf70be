// CLIENT: the process-wide HTTP client, i.e. one libcurl share handle (connections, TLS sessions, DNS)
// that every request's easy handle joins, plus the fixed request settings.
#pragma once

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>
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
  // the shared pool. Reads the timeout settings, so it
  // fails with an InstallerError when they are invalid.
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
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  bool decodes_gzip_ = false;
  ShareHandle share_;
  StringList headers_;
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace veltane::net
