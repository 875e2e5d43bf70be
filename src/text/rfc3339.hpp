// Reading RFC 3339 date-time texts (the manifests' "releaseTime") into UTC instants.
#pragma once

#include <chrono>
#include <string_view>

namespace veltane::net {

// "2015-12-03T09:24:39+00:00", "...Z", with optional fractional seconds (dropped: the instant is held
// in whole seconds). Anything RFC 3339 does not allow, or trailing text, fails with a DecodeError.
std::chrono::sys_seconds parse_rfc3339(std::string_view text);

}  // namespace veltane::net
