// ParallelDownloads: FileDownload transfers on a TransferDriver, results queued in completion order.
#include "net/parallel_downloads.hpp"

#include <stdexcept>
#include <utility>

#include "net/http.hpp"
#include "net/request_plan.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::net {

ParallelDownloads::ParallelDownloads() {
  if (RequestPlan* plan = RequestPlan::current()) {
    driver_ = &plan->driver();
  } else {
    own_driver_.emplace();
    driver_ = &*own_driver_;
  }
}

ParallelDownloads::~ParallelDownloads() {
  for (auto& [easy, download] : running_) driver_->cancel(easy);
}

void ParallelDownloads::start(std::string url, std::filesystem::path destination, BodyLimit limit,
                              std::optional<Checksum> expected) {
  auto download =
      std::make_unique<FileDownload>(std::move(url), std::move(destination), limit, std::move(expected));
  CURL* easy = download->handle();
  running_.emplace(easy, std::move(download));
  try {
    driver_->add(easy, [this, easy](CURLcode result) noexcept { finish(easy, result); });
  } catch (...) {
    running_.erase(easy);
    throw;
  }
}

void ParallelDownloads::fail(std::exception_ptr error) {
  finished_.push_back(Result{{}, std::move(error)});
}

void ParallelDownloads::finish(CURL* easy, CURLcode result) noexcept {
  auto found = running_.find(easy);
  if (found == running_.end()) return;
  std::unique_ptr<FileDownload> download = std::move(found->second);
  running_.erase(found);
  // Completing now renames the file and frees the handle; the outcome waits in completion order.
  Result finished{download->destination(), nullptr};
  try {
    download->complete(result);
  } catch (...) {
    finished.error = std::current_exception();
  }
  finished_.push_back(std::move(finished));
}

std::string ParallelDownloads::fetch(const std::string& url, BodyLimit limit) {
  if (RequestPlan::current() != nullptr) return get_bytes(url, limit);
  return *query(url, limit, false);
}

std::optional<std::string> ParallelDownloads::fetch_if_present(const std::string& url, BodyLimit limit) {
  if (RequestPlan::current() != nullptr) return get_bytes_if_present(url, limit);
  return query(url, limit, true);
}

std::optional<std::string> ParallelDownloads::query(const std::string& url, BodyLimit limit,
                                                    bool absent_allowed) {
  std::string body;
  Transfer query(url, limit, [&body](std::string_view piece) { body.append(piece); });
  std::optional<CURLcode> result;
  driver_->add(query.handle(), [&result](CURLcode code) noexcept { result = code; });
  try {
    while (!result) driver_->drive();
  } catch (...) {
    // The sink points at this frame's body: the transfer must not outlive it.
    driver_->cancel(query.handle());
    throw;
  }
  runtime::interrupt::check();
  if (absent_allowed && *result == CURLE_OK && query.status() == 404) return std::nullopt;
  query.complete(*result);
  return body;
}

std::filesystem::path ParallelDownloads::next() {
  while (finished_.empty()) {
    if (running_.empty()) throw std::logic_error("ParallelDownloads::next without a started download");
    driver_->drive();
  }
  Result result = std::move(finished_.front());
  finished_.pop_front();
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.destination);
}

}  // namespace veltane::net
