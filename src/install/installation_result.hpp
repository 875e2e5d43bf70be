// The success value of an installation.
#pragma once

namespace veltane::install {

enum class InstallationResult { Installed = 0, NothingInstalled = 1 };

}  // namespace veltane::install
