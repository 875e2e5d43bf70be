// Values from services as one URL path segment: nothing in them can name another resource.
#include "text/url_segment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace veltane::text {
namespace {

TEST(UrlPathSegment, TableOfValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.8.9", "1.8.9"},
      {"0.26.0-beta.1", "0.26.0-beta.1"},
      {"a_b~c", "a_b~c"},
      {"1.13 Pre-Release 2", "1.13%20Pre-Release%202"},
      {"1.8.9/../../evil", "1.8.9%2F..%2F..%2Fevil"},
      {"x?y=1#z", "x%3Fy%3D1%23z"},
      {"%2f", "%252f"},
      {"a{}b+c:d@e", "a%7B%7Db%2Bc%3Ad%40e"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "..."},
      {"", ""},
      {"\xC3\xBC\x01", "%C3%BC%01"},
  };
  for (const auto& [value, encoded] : cases) EXPECT_EQ(url_path_segment(value), encoded) << value;
}

}  // namespace
}  // namespace veltane::text
