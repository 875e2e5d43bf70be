// RFC 3339 formatting in UTC.
#include "text/rfc3339_time.hpp"

#include <fmt/format.h>

namespace veltane::actions {

// Turns an instant into UTC text by splitting it into a calendar day and the time since that day's
// midnight, then adding the shortest fraction that loses nothing. rfc3339_now feeds the system
// clock through the same path.
std::string format_rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  using namespace std::chrono;
  // floor rounds down even before 1970, so the time of day is never negative.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                 static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                 clock.hours().count(), clock.minutes().count(), clock.seconds().count());
  const auto nanos = clock.subseconds().count();
  if (nanos == 0) {
    // whole seconds carry no fraction
  } else if (nanos % 1'000'000 == 0) {
    text += fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    text += fmt::format(".{:06}", nanos / 1'000);
  } else {
    text += fmt::format(".{:09}", nanos);
  }
  text += 'Z';
  return text;
}

std::string rfc3339_now() {
  return format_rfc3339_utc(
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

}  // namespace veltane::actions
