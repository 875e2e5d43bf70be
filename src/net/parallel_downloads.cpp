// ParallelDownloads: a queue of downloads started on a TransferDriver as room frees up; successes in
// completion order, the earliest failure in start order.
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
  for (auto& [easy, running] : running_) driver_->cancel(easy);
}

void ParallelDownloads::start(std::string url, std::filesystem::path destination, BodyLimit limit,
                              std::optional<Checksum> expected) {
  queued_.push_back(Queued{next_place_++, std::move(url), destination.native(), limit, std::move(expected)});
  fill();
}

void ParallelDownloads::keep(const std::filesystem::path& destination) {
  const std::size_t place = next_place_++;
  // After an earlier failure nothing later is handed out, as a download there would not have started.
  if (failure_ && failure_->first < place) return;
  succeeded_.push_back(destination.native());
}

void ParallelDownloads::fail(std::exception_ptr error) {
  failed(next_place_++, std::move(error));
}

void ParallelDownloads::fill() noexcept {
  while (running_.size() < max_in_flight && !queued_.empty()) {
    Queued next = std::move(queued_.front());
    queued_.pop_front();
    try {
      auto download = std::make_unique<FileDownload>(std::move(next.url),
                                                     std::filesystem::path(std::move(next.destination)),
                                                     next.limit, std::move(next.expected));
      CURL* easy = download->handle();
      running_.emplace(easy, Running{next.place, std::move(download)});
      try {
        driver_->add(easy, [this, easy](CURLcode result) noexcept { finish(easy, result); });
      } catch (...) {
        running_.erase(easy);
        throw;
      }
    } catch (...) {
      // A download that cannot even be set up (an invalid setting) fails in its place, like one sent.
      failed(next.place, std::current_exception());
    }
  }
}

void ParallelDownloads::failed(std::size_t place, std::exception_ptr error) noexcept {
  if (failure_ && failure_->first < place) return;
  failure_.emplace(place, std::move(error));
  // What comes after the earliest failure can no longer change the outcome: nothing more of it starts.
  while (!queued_.empty() && queued_.back().place > place) queued_.pop_back();
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->second.place > place) {
      driver_->cancel(it->first);
      it = running_.erase(it);
    } else {
      ++it;
    }
  }
}

void ParallelDownloads::finish(CURL* easy, CURLcode result) noexcept {
  auto found = running_.find(easy);
  if (found == running_.end()) return;
  Running done = std::move(found->second);
  running_.erase(found);
  // Completing now renames the file and frees the transfer, before the next one is set up.
  try {
    done.download->complete(result);
    try {
      succeeded_.push_back(done.download->destination().native());
    } catch (...) {
      failed(done.place, std::current_exception());
    }
  } catch (...) {
    failed(done.place, std::current_exception());
  }
  done.download.reset();
  fill();
}

std::optional<std::size_t> ParallelDownloads::earliest_unfinished() const noexcept {
  std::optional<std::size_t> earliest;
  if (!queued_.empty()) earliest = queued_.front().place;
  for (const auto& [easy, running] : running_) {
    if (!earliest || running.place < *earliest) earliest = running.place;
  }
  return earliest;
}

std::size_t ParallelDownloads::pending() const noexcept {
  return queued_.size() + running_.size() + succeeded_.size() + (failure_ ? 1 : 0);
}

std::string ParallelDownloads::fetch(const std::string& url, BodyLimit limit) {
  if (RequestPlan::current() != nullptr) return get_bytes(url, limit);
  return *query(url, limit, false);
}

std::optional<std::string> ParallelDownloads::fetch_if_present(const std::string& url, BodyLimit limit) {
  if (RequestPlan::current() != nullptr) return get_bytes_if_present(url, limit);
  return query(url, limit, true);
}

std::optional<std::string> ParallelDownloads::take_if_present(const std::string& url, BodyLimit limit) {
  if (RequestPlan::current() != nullptr) return take_bytes_if_present(url, limit);
  return query(url, limit, true);
}

std::optional<std::string> ParallelDownloads::query(const std::string& url, BodyLimit limit,
                                                    bool absent_allowed) {
  std::string body;
  Transfer query(url, limit, [&body](std::string_view piece) { body.append(piece); });
  std::optional<CURLcode> result;
  driver_->add(
      query.handle(), [&result](CURLcode code) noexcept { result = code; },
      TransferDriver::Expected::small_answer);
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

std::optional<std::filesystem::path> ParallelDownloads::finished() {
  if (succeeded_.empty()) return std::nullopt;
  std::filesystem::path written(std::move(succeeded_.front()));
  succeeded_.pop_front();
  return written;
}

std::filesystem::path ParallelDownloads::next() {
  while (true) {
    if (std::optional<std::filesystem::path> written = finished()) return std::move(*written);
    if (failure_) {
      const std::optional<std::size_t> earliest = earliest_unfinished();
      if (!earliest || *earliest > failure_->first) {
        std::exception_ptr error = std::move(failure_->second);
        failure_.reset();
        std::rethrow_exception(error);
      }
    } else if (running_.empty()) {
      throw std::logic_error("ParallelDownloads::next without a started download");
    }
    driver_->drive();
  }
}

}  // namespace veltane::net
