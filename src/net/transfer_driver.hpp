// One libcurl multi handle that drives transfers on the calling thread: each is added with a callback
// that runs once it has finished, and every transfer advances whenever anyone drives. Used by the
// request plan of a run (every transfer of the run on one driver) and, outside a plan, by parallel
// downloads on a driver of their own.
//
// Connections, per host (origin). Which protocol a host speaks is known only once the first connection's
// TLS handshake is done, so the first transfer to a host goes alone and the others wait for that moment
// (the driver holds them). Then:
// - HTTP/2: all of them start and share that connection;
// - HTTP/1.1: a transfer waits for a connection whose request is already on its way and whose answer is
//   a small one (a document, not a file), when no other transfer waits for that one, and opens its own
//   connection otherwise: such a connection is usually free again after one round trip, a new one needs two
//   for TCP and TLS before its request can even go out. It waits at most as long as the host's first
//   connection took to set up: a slow answer on the busy connection then costs that much, never more.
// When the handshake's result cannot be read (another TLS library), libcurl decides as it would alone
// (CURLOPT_PIPEWAIT: the transfers wait for the handshake, then share or open their own).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/curl_handles.hpp"
#include "net/host_protocol.hpp"

namespace veltane::net {

class TransferDriver {
 public:
  // Runs on the driving thread after the transfer has left the multi handle, with libcurl's result.
  // It must not throw: it records the outcome for whoever waits for it.
  using Done = std::function<void(CURLcode result)>;

  // Over HTTP/1.1 at most this many connections to one host; further transfers to it wait their turn.
  static constexpr long max_host_connections = 16;

  TransferDriver();
  // The multi handle removes (cancels) every transfer still running; their easy handles must still
  // exist then, so a driver is destroyed before the transfers it drives.
  ~TransferDriver() = default;
  TransferDriver(const TransferDriver&) = delete;
  TransferDriver& operator=(const TransferDriver&) = delete;

  // What a transfer's answer is expected to be: a small one (a document read into memory) frees its
  // connection soon after its request went out; a file may keep it busy for many round trips.
  enum class Expected { small_answer, file };

  // Starts `easy` (it advances from the next drive on), or holds it until its host's connections allow.
  void add(CURL* easy, Done on_done, Expected expected = Expected::file);
  // Cancels a transfer that is still running or held; nothing for one that has finished or was never added.
  void cancel(CURL* easy) noexcept;
  std::size_t running() const noexcept { return transfers_.size(); }

  // One round: libcurl works, then the transfers that finished leave the multi handle and their
  // callbacks run, in completion order. When none finished, waits for activity (libcurl shortens the
  // wait to its own timers) and works once more. Throws runtime::interrupt::InterruptedError when the run
  // is interrupted, and a logic_error when nothing is running.
  void drive();

 private:
  struct Host;
  struct Running {
    TransferDriver* driver = nullptr;
    CURL* easy = nullptr;
    Done on_done;
    Host* host = nullptr;        // nullptr: a handle without an origin, started as it comes
    bool started = false;        // added to the multi handle (else held in host->waiting)
    bool on_connection = false;  // its connection is set up (or it was started onto an idle one)
    bool small = false;          // Expected::small_answer
    long local_port = -1;        // which connection, once it has one
    std::chrono::steady_clock::time_point held_until;  // while it waits for a busy connection (HTTP/1.1)
  };
  struct Host {
    std::optional<HostProtocol> protocol;          // known from the first connection's handshake
    CURL* probe = nullptr;                         // the transfer whose connection will tell
    std::chrono::steady_clock::duration set_up{};  // how long that connection took (TCP, TLS)
    std::deque<CURL*> waiting;
    long started = 0;                      // transfers added to the multi handle
    std::size_t on_connection = 0;         // of those, the ones with a connection
    std::size_t small_on_connection = 0;   // of those, the ones whose answer is small
    std::unordered_set<long> connections;  // local ports of the connections seen (HTTP/1.1)
  };

  static int connection_ready(void* running, char*, char*, int, int local_port) noexcept;

  void start(Running& running);
  void start_serial(Host& host, Running& running);
  void start_on_idle(Host& host, Running& running);
  static void on_connection(Host& host, Running& running) noexcept;
  // Starts what waits for a HTTP/1.1 host's connections as far as they allow.
  void drain(Host& host) noexcept;
  void release(Host& host);
  // Starts what has waited for a busy connection for as long as a new one takes; the time until the
  // next such start (nullopt: none waits so).
  void start_overdue();
  std::optional<std::chrono::steady_clock::duration> until_overdue() const;
  void start_held(Host& host, CURL* easy) noexcept;
  void fail_unstarted(std::unordered_map<CURL*, Running>::iterator found) noexcept;
  void perform();
  void perform_once();
  std::size_t finish_done();
  // A transfer has left: the host's bookkeeping, and what it held back may start.
  void left(Running& running, bool failed) noexcept;

  std::unordered_map<CURL*, Running> transfers_;
  std::unordered_map<std::string, std::unique_ptr<Host>> hosts_;
  std::vector<Host*> announced_;
  std::size_t started_since_perform_ = 0;
  MultiHandle multi_;
};

}  // namespace veltane::net
