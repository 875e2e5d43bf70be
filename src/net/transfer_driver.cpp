// TransferDriver: a compact single-threaded multi loop with completion callbacks.
#include "net/transfer_driver.hpp"

#include <stdexcept>
#include <utility>

namespace veltane::net {
namespace {

// Upper bound for one wait; libcurl shortens it to its own timers and returns early on activity or a
// wake-up (interruption).
constexpr int poll_timeout_ms = 1000;

}  // namespace

TransferDriver::TransferDriver() {
  multi_.set(CURLMOPT_MAX_HOST_CONNECTIONS, max_host_connections);
}

void TransferDriver::add(CURL* easy, Done on_done) {
  // Transfers to one host wait for its first connection to tell whether it multiplexes (HTTP/2), and
  // then share it instead of opening one connection each. A transfer waiting for a connection that
  // another thread's multi handle is opening would not be woken when it is ready: the pool it joins is
  // its own thread's (Client), so the connections it can wait for are opened by this thread.
  check_curl(curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L), "curl_easy_setopt");
  done_.emplace(easy, std::move(on_done));
  try {
    multi_.add(easy);
  } catch (...) {
    done_.erase(easy);
    throw;
  }
}

void TransferDriver::cancel(CURL* easy) noexcept {
  if (done_.erase(easy) == 0) return;
  try {
    multi_.remove(easy);
  } catch (...) {
    // Removing a handle the multi handle knows cannot fail; nothing else can be done here anyway.
  }
}

void TransferDriver::drive() {
  if (done_.empty()) throw std::logic_error("TransferDriver::drive with nothing running");
  multi_.perform();
  if (finish_done() > 0) return;
  multi_.poll(poll_timeout_ms);
  multi_.perform();
  finish_done();
}

std::size_t TransferDriver::finish_done() {
  std::size_t finished = 0;
  while (auto done = multi_.next_done()) {
    auto [easy, result] = *done;
    auto found = done_.find(easy);
    if (found == done_.end()) continue;
    Done on_done = std::move(found->second);
    done_.erase(found);
    multi_.remove(easy);
    ++finished;
    on_done(result);
  }
  return finished;
}

}  // namespace veltane::net
