// RFC 3339 reading on top of the date library, whose own parser is lenient about widths, offsets and
// trailing text: the shape is checked here first, the calendar and clock ranges by the library. Writing
// is always UTC with "Z".
#include "text/rfc3339.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <sstream>
#include <string>

#include "text/json_record.hpp"

namespace veltane::text {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool digits_at(std::string_view text, std::size_t position, std::size_t count) {
  if (text.size() < position + count) return false;
  for (std::size_t i = position; i < position + count; ++i) {
    if (!is_digit(text[i])) return false;
  }
  return true;
}

int number_at(std::string_view text, std::size_t position) {
  return (text[position] - '0') * 10 + (text[position + 1] - '0');
}

[[noreturn]] void reject(std::string_view text) {
  throw DecodeError("invalid value: string " +
                    Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace) +
                    ", expected an RFC 3339 date and time");
}

}  // namespace

std::chrono::sys_seconds parse_rfc3339(std::string_view text) {
  // full-date "T" partial-time time-offset; "T" may be lower case or, as RFC 3339 allows for
  // readability, a space.
  if (!digits_at(text, 0, 4) || text.size() < 19 || text[4] != '-' || !digits_at(text, 5, 2) ||
      text[7] != '-' || !digits_at(text, 8, 2) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
      !digits_at(text, 11, 2) || text[13] != ':' || !digits_at(text, 14, 2) || text[16] != ':' ||
      !digits_at(text, 17, 2)) {
    reject(text);
  }
  std::size_t position = 19;
  if (position < text.size() && text[position] == '.') {
    ++position;
    const std::size_t first_digit = position;
    while (position < text.size() && is_digit(text[position])) ++position;
    if (position == first_digit) reject(text);
  }
  std::string offset;
  std::string_view rest = text.substr(position);
  if (rest == "Z" || rest == "z") {
    offset = "+00:00";
  } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && digits_at(rest, 1, 2) &&
             rest[3] == ':' && digits_at(rest, 4, 2) && number_at(rest, 1) <= 23 &&
             number_at(rest, 4) <= 59) {
    offset = std::string(rest);
  } else {
    reject(text);
  }

  // A leap second is held as the last whole second of its minute; the library has no 60.
  std::string seconds(text.substr(17, 2));
  if (seconds == "60") {
    if (number_at(text, 14) != 59) reject(text);
    seconds = "59";
  }
  std::string normalized =
      std::string(text.substr(0, 10)) + "T" + std::string(text.substr(11, 6)) + seconds + offset;

  std::istringstream in(normalized);
  std::chrono::sys_seconds instant;
  in >> date::parse("%Y-%m-%dT%H:%M:%S%Ez", instant);
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) reject(text);
  return instant;
}

std::string format_rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> time) {
  using namespace std::chrono;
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

}  // namespace veltane::text
