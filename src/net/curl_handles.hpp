// Move-only owners of libcurl's C handles. Every libcurl return code is checked here, so call sites
// only see InstallerError.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/interrupt.hpp"

namespace veltane::net {

// Throw an InstallerError naming the failed call and libcurl's message when `code` is not OK.
void check_curl(CURLcode code, const char* what);
void check_curl(CURLMcode code, const char* what);
void check_curl(CURLSHcode code, const char* what);

// When a transfer last moved a byte, for the stall timeout that net/client.cpp sets up: libcurl's own
// low-speed check averages over several seconds and so fires seconds late.
struct StallWatch {
  std::chrono::steady_clock::duration limit{};
  std::chrono::steady_clock::time_point last_moved{};
  curl_off_t moved = -1;  // bytes sent and received when last seen; -1 before the request went out
  bool stalled = false;   // the transfer was ended for it
};

class EasyHandle {
 public:
  EasyHandle();
  CURL* get() const noexcept { return handle_.get(); }

  template <class T>
  void set(CURLoption option, T value) {
    check_curl(curl_easy_setopt(handle_.get(), option, value), "curl_easy_setopt");
  }
  // For options a TLS backend may lack (Schannel has no CA folder and no HTTPS proxy): false when this
  // libcurl does not have the option; other failures throw.
  template <class T>
  bool set_if_built_in(CURLoption option, T value) {
    const CURLcode code = curl_easy_setopt(handle_.get(), option, value);
    if (code == CURLE_NOT_BUILT_IN || code == CURLE_UNKNOWN_OPTION) return false;
    check_curl(code, "curl_easy_setopt");
    return true;
  }
  // Sets CURLOPT_URL and remembers the URL's origin for the transfer driver (origin_of).
  void set_url(const std::string& url);
  long info_long(CURLINFO info) const;
  curl_off_t info_off(CURLINFO info) const;
  // An empty optional when libcurl has no text for `info` (for example no Content-Type header).
  std::optional<std::string> info_text(CURLINFO info) const;

  // At a stable address for libcurl's progress callback.
  StallWatch& stall_watch() const noexcept { return *stall_watch_; }

 private:
  struct Deleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, Deleter> handle_;
  std::unique_ptr<StallWatch> stall_watch_ = std::make_unique<StallWatch>();
  std::unique_ptr<std::string> origin_ = std::make_unique<std::string>();  // CURLOPT_PRIVATE
};

// The origin of the URL that EasyHandle::set_url gave `easy`; nullptr for a handle set up otherwise.
const std::string* origin_of(CURL* easy) noexcept;

// A multi handle driving several easy handles at once. Destroying it removes (cancels) every transfer
// still added, so it must be destroyed before the easy handles it drives. An interruption (SIGINT,
// SIGTERM) wakes its poll, which then throws runtime::interrupt::InterruptedError.
class MultiHandle {
 public:
  MultiHandle();
  ~MultiHandle();
  MultiHandle(MultiHandle&& other) noexcept;
  MultiHandle& operator=(MultiHandle&&) = delete;
  MultiHandle(const MultiHandle&) = delete;
  MultiHandle& operator=(const MultiHandle&) = delete;

  CURLM* get() const noexcept { return handle_; }
  void set(CURLMoption option, long value);
  void add(CURL* easy);
  // Removing an unfinished transfer cancels it.
  void remove(CURL* easy);
  // Lets libcurl make progress; returns the number of transfers still running.
  int perform();
  // Waits up to `timeout_ms` for activity on any transfer; throws InterruptedError when interrupted.
  void poll(int timeout_ms);
  // The next finished transfer and its result, in completion order; it stays added until removed.
  std::optional<std::pair<CURL*, CURLcode>> next_done();
  bool empty() const noexcept { return added_.empty(); }

 private:
  CURLM* handle_;
  std::vector<CURL*> added_;
  std::unique_ptr<runtime::interrupt::WakeUp> wake_up_;
};

// Runs one easy handle to its end on this thread, like curl_easy_perform, but on a multi handle so an
// interruption ends the wait at once (InterruptedError) instead of at libcurl's next timer.
CURLcode perform_alone(CURL* easy);

// One shared data pool (connections, TLS sessions, DNS) for many easy handles.
class ShareHandle {
 public:
  ShareHandle();
  CURLSH* get() const noexcept { return handle_.get(); }

  template <class T>
  void set(CURLSHoption option, T value) {
    check_curl(curl_share_setopt(handle_.get(), option, value), "curl_share_setopt");
  }

 private:
  struct Deleter {
    void operator()(CURLSH* handle) const noexcept { curl_share_cleanup(handle); }
  };
  std::unique_ptr<CURLSH, Deleter> handle_;
};

// A list of header lines; it must outlive every easy handle it is given to.
class StringList {
 public:
  StringList() = default;
  void append(const std::string& line);
  curl_slist* get() const noexcept { return list_.get(); }

 private:
  struct Deleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, Deleter> list_;
};

}  // namespace veltane::net
