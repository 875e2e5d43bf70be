// ParallelDownloads: a compact single-threaded multi loop over FileDownload transfers.
#include "net/parallel_downloads.hpp"

#include <stdexcept>
#include <utility>

#include "ui/interrupt.hpp"

namespace veltane::net {
namespace {

// Upper bound for one wait; libcurl shortens it to its own timers and returns early on activity.
constexpr int poll_timeout_ms = 1000;

}  // namespace

void ParallelDownloads::start(std::string url, std::filesystem::path destination, BodyLimit limit,
                              std::optional<Checksum> expected) {
  auto download =
      std::make_unique<FileDownload>(std::move(url), std::move(destination), limit, std::move(expected));
  CURL* easy = download->handle();
  running_.emplace(easy, std::move(download));
  waiting_.push_back(easy);
}

void ParallelDownloads::add_waiting() {
  for (CURL* easy : waiting_) multi_.add(easy);
  waiting_.clear();
}

void ParallelDownloads::fail(std::exception_ptr error) {
  finished_.push_back(Result{{}, std::move(error)});
}

std::string ParallelDownloads::fetch(const std::string& url, BodyLimit limit) {
  return *query(url, limit, false);
}

std::optional<std::string> ParallelDownloads::fetch_if_present(const std::string& url, BodyLimit limit) {
  return query(url, limit, true);
}

std::optional<std::string> ParallelDownloads::query(const std::string& url, BodyLimit limit,
                                                    bool absent_allowed) {
  std::string body;
  query_ = std::make_unique<Transfer>(url, limit, [&body](std::string_view piece) { body.append(piece); });
  query_done_ = false;
  try {
    // Ahead of the downloads, so the query takes the pool's idle connection instead of a new one.
    multi_.add(query_->handle());
    add_waiting();
    while (!query_done_) drive();
  } catch (...) {
    // The sink points at this frame's body: the transfer must not outlive it.
    try {
      multi_.remove(query_->handle());
    } catch (...) {
    }
    query_.reset();
    throw;
  }
  std::unique_ptr<Transfer> finished_query = std::move(query_);
  ui::interrupt::check();
  if (absent_allowed && query_result_ == CURLE_OK && finished_query->status() == 404) return std::nullopt;
  finished_query->complete(query_result_);
  return body;
}

std::filesystem::path ParallelDownloads::next() {
  add_waiting();
  while (finished_.empty()) {
    if (running_.empty()) throw std::logic_error("ParallelDownloads::next without a started download");
    drive();
  }
  Result result = std::move(finished_.front());
  finished_.pop_front();
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.destination);
}

void ParallelDownloads::drive() {
  const std::size_t finished_before = finished_.size();
  const bool query_done_before = query_done_;
  multi_.perform();
  collect_done();
  if (finished_.size() != finished_before || query_done_ != query_done_before) return;
  multi_.poll(poll_timeout_ms);
  multi_.perform();
  collect_done();
}

void ParallelDownloads::collect_done() {
  while (auto done = multi_.next_done()) {
    auto [easy, result] = *done;
    if (query_ && easy == query_->handle()) {
      multi_.remove(easy);
      query_result_ = result;
      query_done_ = true;
      continue;
    }
    auto found = running_.find(easy);
    if (found == running_.end()) continue;
    std::unique_ptr<FileDownload> download = std::move(found->second);
    running_.erase(found);
    multi_.remove(easy);
    // Completing now renames the file and frees the handle; the outcome waits in completion order.
    Result finished{download->destination(), nullptr};
    try {
      download->complete(result);
    } catch (...) {
      finished.error = std::current_exception();
    }
    finished_.push_back(std::move(finished));
  }
}

}  // namespace veltane::net
