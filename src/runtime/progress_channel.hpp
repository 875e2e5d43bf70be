// The progress channel between an installation on its own thread and the front end's display: unbounded,
// one sender, one receiver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/progress.hpp"

namespace veltane::runtime {

struct ProgressMessage {
  float fraction = 0.0F;  // 0.0 .. 1.0
  std::string text;       // one finished line for the user
};

class ProgressChannel {
 public:
  // Never blocks the sender; a message sent after the receiver is gone is dropped.
  void send(ProgressMessage message);
  // Marks the sending side as finished (the installation task has ended).
  void close();
  void close_receiver();

  // Ends the receiver's current (or next) wait early, from any thread.
  void wake();

  // Waits up to `timeout` for the next message. Returns nothing on timeout, on wake(), or when closed
  // and empty.
  std::optional<ProgressMessage> receive_for(std::chrono::milliseconds timeout);
  bool closed_and_empty() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ProgressMessage> queue_;
  bool sender_closed_ = false;
  bool receiver_closed_ = false;
  bool woken_ = false;
};

// The sending end of a channel, as the progress an installation reports to: sending never waits.
class ProgressSender final : public Progress {
 public:
  explicit ProgressSender(std::shared_ptr<ProgressChannel> channel) : channel_(std::move(channel)) {}

 private:
  void receive(float fraction, std::string line) const override {
    channel_->send(ProgressMessage{fraction, std::move(line)});
  }

  std::shared_ptr<ProgressChannel> channel_;
};

}  // namespace veltane::runtime
