// Many file downloads at once, driven by the calling thread and sharing CLIENT's pool and settings;
// results are handed out in the order in which the transfers finish. Within a run they go on the run's
// RequestPlan driver (with every other transfer of the run), else on a driver of their own.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "net/transfer.hpp"
#include "net/transfer_driver.hpp"

namespace veltane::net {

class ParallelDownloads {
 public:
  ParallelDownloads();
  // Cancels every transfer still running; their temporary files are removed, finished files stay.
  ~ParallelDownloads();
  ParallelDownloads(const ParallelDownloads&) = delete;
  ParallelDownloads& operator=(const ParallelDownloads&) = delete;

  // Starts streaming `url` into a temporary file beside `destination` (renamed over it on success, after
  // checking `expected` when given) and returns at once; the transfer advances whenever the driver is
  // driven (fetch(), next()). A body over `limit` is cut off as a failure.
  void start(std::string url, std::filesystem::path destination, BodyLimit limit,
             std::optional<Checksum> expected = std::nullopt);
  // Adds a result that has already failed, for work that could not even start.
  void fail(std::exception_ptr error);

  // GETs `url` (at most `limit`) into memory (through the run's plan, if any) while the started
  // downloads keep going; downloads finishing in the meantime keep their place in the completion order.
  std::string fetch(const std::string& url, BodyLimit limit);
  // As fetch, but a 404 answer gives an empty optional.
  std::optional<std::string> fetch_if_present(const std::string& url, BodyLimit limit);

  // Started downloads whose result has not been taken yet.
  std::size_t pending() const noexcept { return running_.size() + finished_.size(); }
  // The next result in completion order: the destination written, or the download's InstallerError
  // thrown. Waits for a transfer to finish when none has.
  std::filesystem::path next();

 private:
  struct Result {
    std::filesystem::path destination;
    std::exception_ptr error;
  };

  std::optional<std::string> query(const std::string& url, BodyLimit limit, bool absent_allowed);
  void finish(CURL* easy, CURLcode result) noexcept;

  std::optional<TransferDriver> own_driver_;  // outside a plan; declared first so it goes last
  TransferDriver* driver_;
  std::unordered_map<CURL*, std::unique_ptr<FileDownload>> running_;
  std::deque<Result> finished_;
};

}  // namespace veltane::net
