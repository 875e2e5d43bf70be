// The manifests' "releaseTime" reader. An accepted text must mean the instant it was read as: the
// instant shifted by the text's offset shows the text's own date and clock.
#include <date/date.h>

#include <string>

#include "fuzz_check.hpp"
#include "text/json_record.hpp"
#include "text/rfc3339.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using veltane::fuzz::check;
  const std::string_view text = veltane::fuzz::as_text(data, size);
  std::chrono::sys_seconds instant;
  try {
    instant = veltane::text::parse_rfc3339(text);
  } catch (const veltane::text::DecodeError&) {
    return 0;
  }
  check(text.size() >= 20, "an accepted text has a date, a time and an offset");
  // The offset is "Z"/"z" or the last six characters.
  std::chrono::minutes offset{0};
  const char last = text.back();
  if (last != 'Z' && last != 'z') {
    const std::string_view sign_hours_minutes = text.substr(text.size() - 6);
    const int hours = std::stoi(std::string(sign_hours_minutes.substr(1, 2)));
    const int minutes = std::stoi(std::string(sign_hours_minutes.substr(4, 2)));
    offset = std::chrono::minutes(hours * 60 + minutes);
    if (sign_hours_minutes[0] == '-') offset = -offset;
  }
  const std::string local = date::format("%Y-%m-%d %H:%M:%S", instant + offset);
  std::string expected = std::string(text.substr(0, 10)) + " " + std::string(text.substr(11, 8));
  // A leap second is held as the last whole second of its minute.
  if (expected.substr(17, 2) == "60") expected.replace(17, 2, "59");
  if (local != expected) std::fprintf(stderr, "read %s, text says %s\n", local.c_str(), expected.c_str());
  check(local == expected, "the instant shows the text's date and clock at the text's offset");
  return 0;
}
