// Which transfers count as going to one host (and so may share its connections).
#include "net/host_protocol.hpp"

#include <gtest/gtest.h>

namespace veltane::net {
namespace {

TEST(UrlOrigin, SchemeHostAndPortOnly) {
  struct Case {
    const char* url;
    const char* origin;
  };
  const Case cases[] = {
      {"https://meta.example/v3/versions", "https://meta.example"},
      {"https://Meta.Example:8443/x?y=1", "https://meta.example:8443"},
      {"https://meta.example", "https://meta.example"},
      {"https://meta.example?query", "https://meta.example"},
      {"https://meta.example#part", "https://meta.example"},
      {"http://127.0.0.1:8080/a/b", "http://127.0.0.1:8080"},
      {"https://[::1]:443/a", "https://[::1]:443"},
  };
  for (const Case& c : cases) EXPECT_EQ(url_origin(c.url), c.origin) << c.url;
  // Another port, scheme or host is another origin.
  EXPECT_NE(url_origin("https://meta.example/a"), url_origin("https://meta.example:444/a"));
  EXPECT_NE(url_origin("https://meta.example/a"), url_origin("http://meta.example/a"));
  EXPECT_NE(url_origin("https://meta.example/a"), url_origin("https://maven.example/a"));
}

}  // namespace
}  // namespace veltane::net
