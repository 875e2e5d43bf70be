// Time stamps for the launcher profiles file: RFC 3339 in UTC with the shortest exact fraction.
#pragma once

#include <chrono>
#include <string>

namespace veltane::actions {

// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z": the fraction has 0, 3, 6 or 9 digits, the fewest
// that show the nanoseconds exactly.
std::string format_rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> time);

// The current time, formatted as above.
std::string rfc3339_now();

}  // namespace veltane::actions
