/*
 * Hands jobs from callers to one thread through a queue; a single mutex guards it and both flags.
 */
#include "gui/background_work.hpp"

#include <utility>

namespace veltane::gui {

// The thread member is declared last, so everything run() touches exists before it starts.
BackgroundWork::BackgroundWork() : thread_([this] { run(); }) {}

BackgroundWork::~BackgroundWork() {
  finish();
}

void BackgroundWork::start(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    if (finishing_) return;
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

bool BackgroundWork::busy() const {
  const std::lock_guard lock(mutex_);
  return running_ || !queue_.empty();
}

void BackgroundWork::finish() {
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
    queue_.clear();
  }
  ready_.notify_one();
  // Already joined when the destructor follows an explicit finish().
  if (thread_.joinable()) thread_.join();
}

void BackgroundWork::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    ready_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so busy() sees no idle gap.
    running_ = true;
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
  }
}

}  // namespace veltane::gui
