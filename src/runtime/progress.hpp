// How the work reports its progress: the fraction done (0.0 to 1.0) and one finished line for the user.
// The work sees only this interface; the receiver behind it decides where a report goes: to the front
// end's display through the progress channel (runtime/progress_channel.hpp), or into a test's record.
#pragma once

#include <string>
#include <utility>

#include "runtime/interrupt.hpp"

namespace veltane::runtime {

class Progress {
 public:
  // Reports mark the steps of an installation, so this is also where an interrupted installation stops:
  // it throws interrupt::InterruptedError once SIGINT or SIGTERM was received, whatever the receiver.
  void report(float fraction, std::string line) const {
    interrupt::check();
    receive(fraction, std::move(line));
  }

 protected:
  Progress() = default;
  Progress(const Progress&) = default;
  Progress& operator=(const Progress&) = default;
  ~Progress() = default;

 private:
  // Must not wait for whoever shows the report: the work goes on meanwhile.
  virtual void receive(float fraction, std::string line) const = 0;
};

}  // namespace veltane::runtime
