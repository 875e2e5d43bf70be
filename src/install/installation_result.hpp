// The success value of an installation or a listing.
#pragma once

#include <string>

namespace veltane::install {

enum class InstallationResult { Installed = 0, NothingInstalled = 1 };

// What an installation hands its front end: the result and, after a success, one line in the user's
// language saying where the result is and what to do next (empty when there is nothing to say).
struct InstallationReport {
  InstallationResult result = InstallationResult::NothingInstalled;
  std::string next_step;
};

}  // namespace veltane::install
