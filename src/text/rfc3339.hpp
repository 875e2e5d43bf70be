// RFC 3339 date-time texts: reading the manifests' "releaseTime" into UTC instants, and writing the launcher
// profiles file's time stamps.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace veltane::text {

// "2015-12-03T09:24:39+00:00", "...Z", with optional fractional seconds (dropped: the instant is held
// in whole seconds). Anything RFC 3339 does not allow, or trailing text, fails with a DecodeError.
std::chrono::sys_seconds parse_rfc3339(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z": UTC, and the fraction has 0, 3, 6 or 9 digits, the
// fewest that show the nanoseconds exactly.
std::string format_rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> time);

// The current time, formatted as above.
std::string rfc3339_now();

}  // namespace veltane::text
