// Many file downloads at once on one libcurl multi handle, driven by the calling thread and sharing
// CLIENT's pool and settings; results are handed out in the order in which the transfers finish.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/curl_handles.hpp"
#include "net/transfer.hpp"

namespace veltane::net {

class ParallelDownloads {
 public:
  ParallelDownloads() = default;
  // Cancels every transfer still running; their temporary files are removed, finished files stay.
  ~ParallelDownloads() = default;
  ParallelDownloads(const ParallelDownloads&) = delete;
  ParallelDownloads& operator=(const ParallelDownloads&) = delete;

  // Starts streaming `url` into a temporary file beside `destination` (renamed over it on success, after
  // checking `expected` when given) and returns at once; the transfer joins the multi handle and advances
  // whenever this object is driven (fetch(), next()). A body over `limit` is cut off as a failure.
  void start(std::string url, std::filesystem::path destination, BodyLimit limit,
             std::optional<Checksum> expected = std::nullopt);
  // Adds a result that has already failed, for work that could not even start.
  void fail(std::exception_ptr error);

  // GETs `url` (at most `limit`) into memory on the same multi handle, so the started downloads keep
  // going meanwhile; downloads finishing in the meantime keep their place in the completion order.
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
  // Hands the downloads started since the last drive to the multi handle.
  void add_waiting();
  // One round of libcurl work, then waits for activity when nothing finished.
  void drive();
  // Moves every transfer libcurl reports as done out of the multi handle.
  void collect_done();

  // Declared before multi_ so the multi handle (which removes what it still drives) goes first.
  std::unordered_map<CURL*, std::unique_ptr<FileDownload>> running_;
  std::vector<CURL*> waiting_;  // started, not yet on the multi handle
  std::unique_ptr<Transfer> query_;
  std::deque<Result> finished_;
  bool query_done_ = false;
  CURLcode query_result_ = CURLE_OK;
  MultiHandle multi_;
};

}  // namespace veltane::net
