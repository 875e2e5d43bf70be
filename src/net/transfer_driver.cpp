// TransferDriver: a compact single-threaded multi loop with completion callbacks, and the choice per host
// between sharing, waiting for and opening connections.
#include "net/transfer_driver.hpp"

#include "net/client.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace veltane::net {
namespace {

// Upper bound for one wait; libcurl shortens it to its own timers and returns early on activity or a
// wake-up (interruption).
constexpr int poll_timeout_ms = 1000;

std::size_t idle_connections(std::size_t connections, std::size_t busy) {
  return connections > busy ? connections - busy : 0;
}

}  // namespace

TransferDriver::TransferDriver() {
  multi_.set(CURLMOPT_MAX_HOST_CONNECTIONS, max_host_connections);
}

void TransferDriver::add(CURL* easy, Done on_done, Expected expected) {
  auto [slot, inserted] = transfers_.try_emplace(easy);
  if (!inserted) throw std::logic_error("TransferDriver::add of a transfer already added");
  Running& running = slot->second;
  running.driver = this;
  running.easy = easy;
  running.on_done = std::move(on_done);
  running.small = expected == Expected::small_answer;
  try {
    if (const std::string* origin = origin_of(easy); origin != nullptr && !origin->empty()) {
      auto& host = hosts_[*origin];
      if (!host) host = std::make_unique<Host>();
      running.host = host.get();
    }
    Host* host = running.host;
    if (host == nullptr || host->protocol == HostProtocol::multiplexed ||
        host->protocol == HostProtocol::unknown) {
      start(running);
    } else if (host->protocol == HostProtocol::serial) {
      start_serial(*host, running);
    } else if (host->probe == nullptr) {
      host->probe = easy;
      start(running);
    } else {
      host->waiting.push_back(easy);
    }
  } catch (...) {
    if (running.host != nullptr) std::erase(running.host->waiting, easy);
    transfers_.erase(easy);
    throw;
  }
}

void TransferDriver::start(Running& running) {
  CURL* easy = running.easy;
  // Where nothing is known yet (or cannot be told), libcurl's own wait for a host's first connection
  // keeps the transfers to a multiplexing host on one connection. A transfer waiting for a connection
  // that another thread's multi handle is opening would not be woken when it is ready: the pool it joins
  // is its own thread's (Client), so the connections it can wait for are opened by this thread.
  check_curl(curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L), "curl_easy_setopt");
  check_curl(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TransferDriver::connection_ready),
             "curl_easy_setopt");
  check_curl(curl_easy_setopt(easy, CURLOPT_PREREQDATA, static_cast<void*>(&running)), "curl_easy_setopt");
  multi_.add(easy);
  running.started = true;
  if (running.host != nullptr) ++running.host->started;
  ++started_since_perform_;
}

void TransferDriver::start_serial(Host& host, Running& running) {
  if (idle_connections(host.connections.size(), host.on_connection) > 0) {
    start_on_idle(host, running);
  } else if (host.waiting.size() < host.small_on_connection) {
    running.held_until = std::chrono::steady_clock::now() + host.set_up;
    host.waiting.push_back(running.easy);
  } else if (host.started < max_host_connections) {
    start(running);  // its own connection
  } else {
    // Held here rather than in libcurl's own queue, so that it keeps its place when a connection frees.
    running.held_until = std::chrono::steady_clock::time_point::max();
    host.waiting.push_back(running.easy);
  }
}

void TransferDriver::start_on_idle(Host& host, Running& running) {
  start(running);  // libcurl takes the idle connection
  on_connection(host, running);
}

void TransferDriver::on_connection(Host& host, Running& running) noexcept {
  if (running.on_connection) return;
  running.on_connection = true;
  ++host.on_connection;
  if (running.small) ++host.small_on_connection;
}

void TransferDriver::drain(Host& host) noexcept {
  const auto now = std::chrono::steady_clock::now();
  while (!host.waiting.empty()) {
    auto found = transfers_.find(host.waiting.front());
    if (found == transfers_.end()) {
      host.waiting.pop_front();
      continue;
    }
    Running& next = found->second;
    const bool idle = idle_connections(host.connections.size(), host.on_connection) > 0;
    // More waiting than busy connections to wait for, or waited as long as a new connection takes.
    const bool own = host.started < max_host_connections &&
                     (host.waiting.size() > host.small_on_connection || next.held_until <= now);
    if (!idle && !own) break;
    host.waiting.pop_front();
    try {
      if (idle)
        start_on_idle(host, next);
      else
        start(next);
    } catch (...) {
      fail_unstarted(found);
    }
  }
}

// Called by libcurl once the transfer's connection is set up (or reused), just before its request goes
// out. Must not call into the multi handle: what it learns is acted on after libcurl's round (perform).
int TransferDriver::connection_ready(void* data, char*, char*, int, int local_port) noexcept {
  auto& running = *static_cast<Running*>(data);
  Host* host = running.host;
  if (host == nullptr) return CURL_PREREQFUNC_OK;
  try {
    on_connection(*host, running);
    running.local_port = local_port;
    host->connections.insert(local_port);
    if (!host->protocol && host->probe == running.easy) {
      curl_off_t set_up_us = 0;
      if (curl_easy_getinfo(running.easy, CURLINFO_APPCONNECT_TIME_T, &set_up_us) != CURLE_OK ||
          set_up_us == 0)
        curl_easy_getinfo(running.easy, CURLINFO_CONNECT_TIME_T, &set_up_us);
      host->set_up = std::chrono::microseconds(set_up_us);
      host->protocol = negotiated_protocol(running.easy);
      running.driver->announced_.push_back(host);
    }
  } catch (...) {
    // Only bookkeeping failed (memory): the transfer itself goes on.
  }
  return CURL_PREREQFUNC_OK;
}

void TransferDriver::release(Host& host) {
  std::deque<CURL*> waiting = std::exchange(host.waiting, {});
  for (CURL* easy : waiting) start_held(host, easy);
}

void TransferDriver::start_held(Host& host, CURL* easy) noexcept {
  auto found = transfers_.find(easy);
  if (found == transfers_.end()) return;
  try {
    if (host.protocol == HostProtocol::serial)
      start_serial(host, found->second);
    else
      start(found->second);
  } catch (...) {
    fail_unstarted(found);
  }
}

void TransferDriver::fail_unstarted(std::unordered_map<CURL*, Running>::iterator found) noexcept {
  // It cannot be started (out of memory): it fails, rather than wait for a turn that never comes.
  Running running = std::move(found->second);
  transfers_.erase(found);
  running.on_done(CURLE_FAILED_INIT);
}

void TransferDriver::perform() {
  perform_once();
  // Hosts whose protocol the last round told: what waited for it starts, and its requests go out now.
  while (!announced_.empty()) {
    std::vector<Host*> announced = std::exchange(announced_, {});
    for (Host* host : announced) release(*host);
    perform_once();
  }
}

void TransferDriver::perform_once() {
  // Requests started together leave together (several streams on one HTTP/2 connection).
  std::optional<SendBatch> batch;
  if (started_since_perform_ > 1) batch.emplace();
  started_since_perform_ = 0;
  multi_.perform();
}

std::optional<std::chrono::steady_clock::duration> TransferDriver::until_overdue() const {
  std::optional<std::chrono::steady_clock::time_point> first;
  for (const auto& [origin, host] : hosts_) {
    // Held in order, each for the host's one set-up time (or until a connection frees, with no time):
    // the front is due first. At the connection limit, only a transfer that leaves makes room.
    if (host->protocol != HostProtocol::serial || host->waiting.empty() ||
        host->started >= max_host_connections)
      continue;
    const auto due = transfers_.at(host->waiting.front()).held_until;
    if (due == std::chrono::steady_clock::time_point::max()) continue;
    if (!first || due < *first) first = due;
  }
  if (!first) return std::nullopt;
  return std::max(*first - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
}

void TransferDriver::start_overdue() {
  for (auto& [origin, host] : hosts_) {
    if (host->protocol == HostProtocol::serial) drain(*host);
  }
}

void TransferDriver::left(Running& running, bool failed) noexcept {
  Host* host = running.host;
  if (host == nullptr) return;
  if (!running.started) {
    std::erase(host->waiting, running.easy);
    return;
  }
  --host->started;
  if (running.on_connection) {
    --host->on_connection;
    if (running.small) --host->small_on_connection;
  }
  // A failed transfer's connection may be gone: do not count on it.
  if (failed && running.local_port >= 0) host->connections.erase(running.local_port);
  if (host->probe == running.easy) {
    host->probe = nullptr;
    // It ended before its connection could tell (it failed to connect, or was cancelled): the others go
    // as libcurl would send them.
    if (!host->protocol) host->protocol = HostProtocol::unknown;
  }
  if (host->protocol == HostProtocol::serial) {
    // The connection it leaves is the first waiting transfer's.
    drain(*host);
  } else if (host->protocol) {
    release(*host);
  }
}

void TransferDriver::cancel(CURL* easy) noexcept {
  auto found = transfers_.find(easy);
  if (found == transfers_.end()) return;
  if (found->second.started) {
    try {
      multi_.remove(easy);
    } catch (...) {
      // Removing a handle the multi handle knows cannot fail; nothing else can be done here anyway.
    }
  }
  Running running = std::move(found->second);
  transfers_.erase(found);
  left(running, true);
}

void TransferDriver::drive() {
  if (transfers_.empty()) throw std::logic_error("TransferDriver::drive with nothing running");
  perform();
  if (finish_done() > 0) return;
  int wait_ms = poll_timeout_ms;
  if (const auto overdue = until_overdue()) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*overdue).count();
    wait_ms = static_cast<int>(std::min<long long>(wait_ms, ms));
  }
  multi_.poll(wait_ms);
  start_overdue();
  perform();
  finish_done();
}

std::size_t TransferDriver::finish_done() {
  std::size_t finished = 0;
  while (auto done = multi_.next_done()) {
    auto [easy, result] = *done;
    auto found = transfers_.find(easy);
    if (found == transfers_.end()) continue;
    multi_.remove(easy);
    Running running = std::move(found->second);
    transfers_.erase(found);
    ++finished;
    left(running, result != CURLE_OK);
    running.on_done(result);
  }
  return finished;
}

}  // namespace veltane::net
