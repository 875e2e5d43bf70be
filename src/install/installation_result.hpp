// The success value of an installation.
#pragma once

#include <string>

namespace veltane::install {

enum class InstallationResult { Installed = 0, NothingInstalled = 1 };

// What an installation hands its front end: the result and, after a success, one line in the user's
// language saying where the result is and what to do next (empty when there is nothing to say; a server
// run's says why it installed again and, on a line of its own, what the game's EULA asks).
struct InstallationReport {
  InstallationResult result = InstallationResult::NothingInstalled;
  std::string next_step;
};

}  // namespace veltane::install
