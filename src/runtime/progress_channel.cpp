// Mutex and condition-variable queue behind the progress channel.
#include "runtime/progress_channel.hpp"

namespace veltane::runtime {

// Messages pass in order through one queue, and the flags beside it share its mutex. Whatever a
// waiting receiver must see is changed under that mutex and then signalled, so no wake-up is lost.
// After close() the receiver can still take what is queued, while close_receiver() discards it.
void ProgressChannel::send(ProgressMessage message) {
  {
    std::lock_guard lock(mutex_);
    if (receiver_closed_) return;
    queue_.push_back(std::move(message));
  }
  ready_.notify_one();
}

void ProgressChannel::close() {
  {
    std::lock_guard lock(mutex_);
    sender_closed_ = true;
  }
  ready_.notify_all();
}

void ProgressChannel::close_receiver() {
  std::lock_guard lock(mutex_);
  receiver_closed_ = true;
  queue_.clear();
}

void ProgressChannel::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  ready_.notify_all();
}

std::optional<ProgressMessage> ProgressChannel::receive_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [this] { return !queue_.empty() || sender_closed_ || woken_; });
  // Cleared after the wait, not before it, so a wake() that came between two waits still ends the
  // next one.
  woken_ = false;
  if (queue_.empty()) return std::nullopt;
  auto message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

bool ProgressChannel::closed_and_empty() const {
  std::lock_guard lock(mutex_);
  return sender_closed_ && queue_.empty();
}

}  // namespace veltane::runtime
