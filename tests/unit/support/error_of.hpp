// The message of the InstallerError that `action` throws, or "<no error>" when it throws none.
#pragma once

#include <functional>
#include <string>

#include "errors.hpp"

namespace veltane::testing {

inline std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const InstallerError& error) {
    return error.what();
  }
  return "<no error>";
}

}  // namespace veltane::testing
