// Many file downloads at once, driven by the calling thread and sharing CLIENT's pool and settings.
// Within a run they go on the run's RequestPlan driver (with every other transfer of the run), else on a
// driver of their own.
//
// A download is only a few strings until its turn comes: at most max_in_flight transfers exist at once,
// each set up as it starts, so a list of twenty thousand files costs no more memory than one of a hundred.
// Successes are handed out in the order they finish (for progress lines); a failure is handed out as
// the failure of the earliest download, in the order they were started, once every download started
// before it has finished: so when several fail, the same one is reported whatever finishes first.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "net/transfer.hpp"
#include "net/transfer_driver.hpp"

namespace veltane::net {

class ParallelDownloads {
 public:
  // Transfers in flight at once. Over HTTP/1.1 the driver allows max_host_connections per host; the rest
  // keeps one more answer per connection queued, and over HTTP/2 they are streams of one connection.
  static constexpr std::size_t max_in_flight = 4 * TransferDriver::max_host_connections;

  ParallelDownloads();
  // Cancels every transfer still running; their temporary files are removed, finished files stay.
  ~ParallelDownloads();
  ParallelDownloads(const ParallelDownloads&) = delete;
  ParallelDownloads& operator=(const ParallelDownloads&) = delete;

  // Queues streaming `url` into a temporary file beside `destination` (renamed over it on success, after
  // checking `expected` when given) and returns at once; the transfer starts when fewer than
  // max_in_flight run, and advances whenever the driver is driven (fetch(), next()). A body over `limit`
  // is cut off as a failure.
  void start(std::string url, std::filesystem::path destination, BodyLimit limit,
             std::optional<Checksum> expected = std::nullopt);
  // Counts a file already in place (proven to be the one the download would write) as a download done:
  // it takes the next place in the start order and is handed out like a success, with no transfer.
  void keep(const std::filesystem::path& destination);
  // Adds a result that has already failed, for work that could not even start; it takes the next place
  // in the start order.
  void fail(std::exception_ptr error);

  // GETs `url` (at most `limit`) into memory (through the run's plan, if any) while the started
  // downloads keep going.
  std::string fetch(const std::string& url, BodyLimit limit);
  // As fetch, but a 404 answer gives an empty optional.
  std::optional<std::string> fetch_if_present(const std::string& url, BodyLimit limit);
  // As fetch_if_present, for the answer's last use in the run: the run's plan does not keep it.
  std::optional<std::string> take_if_present(const std::string& url, BodyLimit limit);

  // Downloads whose result has not been taken yet (after a failure: the failure and what may still
  // precede it).
  std::size_t pending() const noexcept;
  // The next success in completion order (the destination written), or, once nothing started before it
  // is still unfinished, the earliest failure's InstallerError thrown. Waits for transfers to finish.
  std::filesystem::path next();
  // The next success that has already finished, if any, without waiting (a failure waits for next()):
  // for reporting successes while more downloads are being started.
  std::optional<std::filesystem::path> finished();

 private:
  struct Queued {
    std::size_t place;
    std::string url;
    std::filesystem::path::string_type destination;  // a path holds each component besides: far larger
    BodyLimit limit;
    std::optional<Checksum> expected;
  };
  struct Running {
    std::size_t place;
    std::unique_ptr<FileDownload> download;
  };

  std::optional<std::string> query(const std::string& url, BodyLimit limit, bool absent_allowed);
  // Starts queued downloads while there is room; one that cannot be set up fails in its place.
  void fill() noexcept;
  void finish(CURL* easy, CURLcode result) noexcept;
  void failed(std::size_t place, std::exception_ptr error) noexcept;
  // The place of the earliest download still queued or running, if any.
  std::optional<std::size_t> earliest_unfinished() const noexcept;

  std::optional<TransferDriver> own_driver_;  // outside a plan; declared first so it goes last
  TransferDriver* driver_;
  std::size_t next_place_ = 0;
  std::deque<Queued> queued_;
  std::unordered_map<CURL*, Running> running_;
  // Kept until next() hands them out, which may be after thousands more have finished.
  std::deque<std::filesystem::path::string_type> succeeded_;
  // The earliest failure so far; downloads after it are not started and are cancelled.
  std::optional<std::pair<std::size_t, std::exception_ptr>> failure_;
};

}  // namespace veltane::net
