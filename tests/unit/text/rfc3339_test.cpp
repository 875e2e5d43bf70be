// RFC 3339: what the manifests carry, what the grammar rejects, and time stamps written and read back.
#include <gtest/gtest.h>

#include <date/date.h>

#include <regex>

#include "text/json_record.hpp"
#include "text/rfc3339.hpp"

namespace veltane::text {
namespace {

std::chrono::sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return date::sys_days{date::year{y} / date::month{mo} / date::day{d}} + std::chrono::hours{h} +
         std::chrono::minutes{mi} + std::chrono::seconds{s};
}

TEST(Rfc3339, AcceptedTextsAreHeldInUtc) {
  struct Case {
    const char* text;
    std::chrono::sys_seconds expected;
  };
  const Case cases[] = {
      {"2015-12-03T09:24:39+00:00", utc(2015, 12, 3, 9, 24, 39)},
      {"2015-12-03T09:24:39Z", utc(2015, 12, 3, 9, 24, 39)},
      {"2015-12-03t09:24:39z", utc(2015, 12, 3, 9, 24, 39)},
      {"2015-12-03 09:24:39Z", utc(2015, 12, 3, 9, 24, 39)},
      {"2015-12-03T09:24:39+02:30", utc(2015, 12, 3, 6, 54, 39)},
      {"2015-12-03T01:00:00-05:00", utc(2015, 12, 3, 6, 0, 0)},
      {"2015-12-31T23:30:00-01:00", utc(2016, 1, 1, 0, 30, 0)},
      {"2015-12-03T09:24:39.987Z", utc(2015, 12, 3, 9, 24, 39)},
      {"2016-02-29T00:00:00Z", utc(2016, 2, 29, 0, 0, 0)},
      {"2016-12-31T23:59:60Z", utc(2016, 12, 31, 23, 59, 59)},
      {"2009-05-16T11:48:00+23:59", utc(2009, 5, 15, 11, 49, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_rfc3339(c.text), c.expected) << c.text;
  }
}

TEST(Rfc3339, RejectedTexts) {
  const char* cases[] = {
      "",
      "2015-12-03",
      "2015-12-03T09:24:39",        // no offset
      "2015-12-03T09:24:39+0000",   // offset without colon
      "2015-12-03T09:24:39+00",     // offset without minutes
      "2015-12-03T09:24:39+24:00",  // offset hour out of range
      "2015-12-03T09:24:39+00:60",  // offset minute out of range
      "2015-12-03T09:24:39Z ",      // trailing text
      "2015-12-03T09:24:39ZZ",
      "2015-12-03T09:24:39.Z",  // fraction without digits
      "2015-12-03T9:24:39Z",    // short hour
      "15-12-03T09:24:39Z",     // short year
      "+2015-12-03T09:24:39Z",  // signed year
      "2015-12-03X09:24:39Z",   // bad separator
      "2015-02-30T09:24:39Z",   // no such day
      "2015-02-29T09:24:39Z",   // not a leap year
      "2015-13-03T09:24:39Z",   // no such month
      "2015-12-03T24:00:00Z",   // hour out of range
      "2015-12-03T09:60:00Z",   // minute out of range
      "2015-12-03T09:24:60Z",   // leap second not at the end of a minute
      "2015-12-03T09:24:61Z",
      " 2015-12-03T09:24:39Z",
  };
  for (const char* text : cases) {
    EXPECT_THROW(parse_rfc3339(text), DecodeError) << text;
  }
}

// Written in UTC with the shortest exact fraction; read back, the fraction is dropped.
TEST(Rfc3339, TimeStampsRoundTrip) {
  using namespace std::chrono;
  struct Case {
    sys_time<nanoseconds> time;
    std::string text;
  };
  const auto base = sys_days{2023y / April / 28} + 13h + 18min + 37s;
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
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339_utc(c.time), c.text);
    EXPECT_EQ(parse_rfc3339(c.text), floor<seconds>(c.time)) << c.text;
  }
}

TEST(Rfc3339, NowHasTheWrittenShapeAndReadsBack) {
  const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?Z)");
  const std::string now = rfc3339_now();
  EXPECT_TRUE(std::regex_match(now, shape)) << now;
  EXPECT_NO_THROW(parse_rfc3339(now)) << now;
}

}  // namespace
}  // namespace veltane::text
