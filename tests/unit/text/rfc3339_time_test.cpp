// RFC 3339 time stamps: UTC, "Z", and the shortest of 0, 3, 6 or 9 fraction digits that is exact.
#include <gtest/gtest.h>

#include <regex>

#include "text/rfc3339_time.hpp"

namespace veltane::actions {
namespace {

using namespace std::chrono;

// Fixed instants are formatted and compared with exact texts, then the current time is matched
// against the general shape, since its value cannot be known beforehand.
TEST(Rfc3339Time, UsesTheShortestExactFraction) {
  struct Case {
    sys_time<nanoseconds> time;
    std::string expected;
  };
  const auto base = sys_days{2023y / April / 28} + 13h + 18min + 37s;
  // Trailing zeros stay within a group of three: 100ms gives .100, and 253400us is no whole number
  // of milliseconds, so it gives .253400. The 1969 case lies half a second before the epoch and
  // must round down to second 59, not toward zero.
  const Case cases[] = {
      {base, "2023-04-28T13:18:37Z"},
      {base + 253ms, "2023-04-28T13:18:37.253Z"},
      {base + 100ms, "2023-04-28T13:18:37.100Z"},
      {base + 1ms, "2023-04-28T13:18:37.001Z"},
      {base + 253400us, "2023-04-28T13:18:37.253400Z"},
      {base + 1us, "2023-04-28T13:18:37.000001Z"},
      {base + 253400001ns, "2023-04-28T13:18:37.253400001Z"},
      {base + 1ns, "2023-04-28T13:18:37.000000001Z"},
      {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
      {sys_days{2024y / February / 29} + 23h + 59min + 59s + 999999999ns, "2024-02-29T23:59:59.999999999Z"},
      {sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms, "1969-12-31T23:59:59.500Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339_utc(c.time), c.expected);
}

TEST(Rfc3339Time, NowHasTheSameShape) {
  // The fraction is optional because a clock reading may fall on a whole second.
  const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?Z)");
  EXPECT_TRUE(std::regex_match(rfc3339_now(), shape)) << rfc3339_now();
}

}  // namespace
}  // namespace veltane::actions
