// One libcurl multi handle that drives transfers on the calling thread: each is added with a callback
// that runs once it has finished, and every transfer advances whenever anyone drives. Used by the
// request plan of a run (every transfer of the run on one driver) and, outside a plan, by parallel
// downloads on a driver of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "net/curl_handles.hpp"

namespace veltane::net {

class TransferDriver {
 public:
  // Runs on the driving thread after the transfer has left the multi handle, with libcurl's result.
  // It must not throw: it records the outcome for whoever waits for it.
  using Done = std::function<void(CURLcode result)>;

  // Over HTTP/1.1 at most this many connections to one host; further transfers to it wait their turn.
  // (Over HTTP/2 the transfers to a host share one connection: add() sets CURLOPT_PIPEWAIT.)
  static constexpr long max_host_connections = 16;

  TransferDriver();
  // The multi handle removes (cancels) every transfer still running; their easy handles must still
  // exist then, so a driver is destroyed before the transfers it drives.
  ~TransferDriver() = default;
  TransferDriver(const TransferDriver&) = delete;
  TransferDriver& operator=(const TransferDriver&) = delete;

  // Starts `easy` (it advances from the next drive on).
  void add(CURL* easy, Done on_done);
  // Cancels a transfer that is still running; nothing for one that has finished or was never added.
  void cancel(CURL* easy) noexcept;
  std::size_t running() const noexcept { return done_.size(); }

  // One round: libcurl works, then the transfers that finished leave the multi handle and their
  // callbacks run, in completion order. When none finished, waits for activity (libcurl shortens the
  // wait to its own timers) and works once more. Throws runtime::interrupt::InterruptedError when the run
  // is interrupted, and a logic_error when nothing is running.
  void drive();

 private:
  std::size_t finish_done();

  std::unordered_map<CURL*, Done> done_;
  MultiHandle multi_;
};

}  // namespace veltane::net
