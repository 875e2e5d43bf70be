// A progress receiver that keeps every report, for tests of the work that reports.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/progress.hpp"

namespace veltane::testing {

struct ProgressReport {
  float fraction = 0.0F;
  std::string line;
  bool operator==(const ProgressReport&) const = default;
};

class RecordingProgress final : public runtime::Progress {
 public:
  const std::vector<ProgressReport>& reports() const { return reports_; }

 private:
  void receive(float fraction, std::string line) const override {
    reports_.push_back(ProgressReport{fraction, std::move(line)});
  }

  mutable std::vector<ProgressReport> reports_;
};

}  // namespace veltane::testing
