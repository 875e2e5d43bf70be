// libcurl handle owners: creation failures and return codes become InstallerError.
#include "net/curl_handles.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "errors.hpp"
#include "locales/catalogue.hpp"
#include "net/host_protocol.hpp"

namespace veltane::net {

// Drives libcurl transfers and turns its failed calls into exceptions through check_curl. An easy
// handle is added to a MultiHandle, then run in a loop: perform moves data, next_done hands out
// what has finished, and poll sleeps until there is more to do. The list added_ mirrors what
// libcurl holds, so the destructor can detach those handles before it frees the multi handle.
// perform_alone is that loop for a single transfer.
void check_curl(CURLcode code, const char* what) {
  if (code != CURLE_OK) throw InstallerError(fmt::format("{} failed: {}", what, curl_easy_strerror(code)));
}

void check_curl(CURLMcode code, const char* what) {
  if (code != CURLM_OK) throw InstallerError(fmt::format("{} failed: {}", what, curl_multi_strerror(code)));
}

void check_curl(CURLSHcode code, const char* what) {
  if (code != CURLSHE_OK) throw InstallerError(fmt::format("{} failed: {}", what, curl_share_strerror(code)));
}

EasyHandle::EasyHandle() : handle_(curl_easy_init()) {
  if (!handle_) {
    throw InstallerError(locales::translate("net.error.out_of_memory", {{"call", "curl_easy_init"}}));
  }
}

// The origin text is replaced in place, so the pointer given to libcurl stays valid when the
// EasyHandle is moved or gets another URL.
void EasyHandle::set_url(const std::string& url) {
  set(CURLOPT_URL, url.c_str());
  *origin_ = url_origin(url);
  set(CURLOPT_PRIVATE, static_cast<void*>(origin_.get()));
}

const std::string* origin_of(CURL* easy) noexcept {
  char* origin = nullptr;  // libcurl hands the private pointer back as a char*
  if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &origin) != CURLE_OK) return nullptr;
  return reinterpret_cast<const std::string*>(origin);
}

long EasyHandle::info_long(CURLINFO info) const {
  long value = 0;
  check_curl(curl_easy_getinfo(handle_.get(), info, &value), "curl_easy_getinfo");
  return value;
}

curl_off_t EasyHandle::info_off(CURLINFO info) const {
  curl_off_t value = 0;
  check_curl(curl_easy_getinfo(handle_.get(), info, &value), "curl_easy_getinfo");
  return value;
}

std::optional<std::string> EasyHandle::info_text(CURLINFO info) const {
  const char* value = nullptr;
  check_curl(curl_easy_getinfo(handle_.get(), info, &value), "curl_easy_getinfo");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

MultiHandle::MultiHandle() : handle_(curl_multi_init()) {
  if (handle_ == nullptr) {
    throw InstallerError(locales::translate("net.error.out_of_memory", {{"call", "curl_multi_init"}}));
  }
  try {
    // curl_multi_wakeup may be called from another thread; the WakeUp is gone before the cleanup below.
    wake_up_ = std::make_unique<runtime::interrupt::WakeUp>([multi = handle_] { curl_multi_wakeup(multi); });
  } catch (...) {
    // A constructor that throws gets no destructor call, so the multi handle is freed here.
    curl_multi_cleanup(handle_);
    throw;
  }
}

// The null left in `other` makes its destructor return early. The wake-up callback captured the
// CURLM pointer, not this object, so it still works after the move.
MultiHandle::MultiHandle(MultiHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      added_(std::move(other.added_)),
      wake_up_(std::move(other.wake_up_)) {}

MultiHandle::~MultiHandle() {
  if (handle_ == nullptr) return;
  wake_up_.reset();
  for (CURL* easy : added_) curl_multi_remove_handle(handle_, easy);
  curl_multi_cleanup(handle_);
}

void MultiHandle::set(CURLMoption option, long value) {
  check_curl(curl_multi_setopt(handle_, option, value), "curl_multi_setopt");
}

void MultiHandle::add(CURL* easy) {
  // Room is made first so that push_back cannot throw once libcurl has the handle; the destructor
  // would then not know to detach it.
  added_.reserve(added_.size() + 1);
  check_curl(curl_multi_add_handle(handle_, easy), "curl_multi_add_handle");
  added_.push_back(easy);
}

void MultiHandle::remove(CURL* easy) {
  auto it = std::find(added_.begin(), added_.end(), easy);
  if (it == added_.end()) return;
  // Forgotten before the call, so a removal that throws is not tried again by the destructor.
  added_.erase(it);
  check_curl(curl_multi_remove_handle(handle_, easy), "curl_multi_remove_handle");
}

int MultiHandle::perform() {
  int running = 0;
  check_curl(curl_multi_perform(handle_, &running), "curl_multi_perform");
  return running;
}

void MultiHandle::poll(int timeout_ms) {
  // The first check throws without waiting if an interruption already came; the second reports one
  // that ended the wait.
  runtime::interrupt::check();
  check_curl(curl_multi_poll(handle_, nullptr, 0, timeout_ms, nullptr), "curl_multi_poll");
  runtime::interrupt::check();
}

std::optional<std::pair<CURL*, CURLcode>> MultiHandle::next_done() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(handle_, &queued)) {
    // The pair copies what is needed, because the message belongs to libcurl and does not outlive
    // the handle's removal.
    if (message->msg == CURLMSG_DONE) return std::make_pair(message->easy_handle, message->data.result);
  }
  return std::nullopt;
}

CURLcode perform_alone(CURL* easy) {
  // libcurl shortens the wait to its own timers and returns early on activity or a wake-up.
  constexpr int poll_timeout_ms = 1000;
  MultiHandle multi;
  multi.add(easy);
  while (true) {
    multi.perform();
    if (auto done = multi.next_done()) {
      multi.remove(easy);
      return done->second;
    }
    multi.poll(poll_timeout_ms);
  }
}

ShareHandle::ShareHandle() : handle_(curl_share_init()) {
  if (!handle_) {
    throw InstallerError(locales::translate("net.error.out_of_memory", {{"call", "curl_share_init"}}));
  }
}

void StringList::append(const std::string& line) {
  // Appending to a non-empty list returns the same head, so ownership is released before the
  // reset, which would otherwise free the list it is about to keep. On failure the old list is
  // untouched and still owned.
  curl_slist* extended = curl_slist_append(list_.get(), line.c_str());
  if (extended == nullptr) {
    throw InstallerError(locales::translate("net.error.out_of_memory", {{"call", "curl_slist_append"}}));
  }
  (void)list_.release();
  list_.reset(extended);
}

}  // namespace veltane::net
