// The errno value closest to a Windows error code, so that callers report both alike.
#pragma once

namespace veltane::os {

int errno_from_windows(unsigned long error) noexcept;

}  // namespace veltane::os
