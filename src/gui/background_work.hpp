// The window's worker: the services are asked and the installation runs here, never on the thread that
// draws the window. A job hands its results back with the window's CallAfter.
//
// Jobs run one after another on one thread, in the order they were asked. (Each run of the install layer
// has its own request plan; plans on two threads would not disturb each other, since each thread has its
// own connection pool: net/client.hpp.) While no job is queued the thread sleeps on a condition variable:
// no wake-ups.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace veltane::gui {

class BackgroundWork {
 public:
  BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  ~BackgroundWork();

  // Queues `job`; it must not throw.
  void start(std::function<void()> job);
  // A job is running or waiting.
  bool busy() const;
  // Drops the jobs not yet started and waits for the running one (ask it to stop first, if it is to stop).
  void finish();

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool finishing_ = false;
  std::thread thread_;
};

}  // namespace veltane::gui
