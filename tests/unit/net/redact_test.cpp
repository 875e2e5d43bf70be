// Credentials never reach the HTTP log.
#include "net/redact.hpp"

#include <gtest/gtest.h>

namespace veltane::net {
namespace {

TEST(Redact, PasswordsInsideUrls) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"http://proxy.test:3128", "http://proxy.test:3128"},
      {"http://user:secret@proxy.test:3128", "http://user:***@proxy.test:3128"},
      {"https://user@host.test/path", "https://user@host.test/path"},
      {"http://user:p@ss@proxy.test/x?y=1", "http://user:***@proxy.test/x?y=1"},
      {"Uses proxy env variable http_proxy == 'http://u:pw@p.test:8080'",
       "Uses proxy env variable http_proxy == 'http://u:***@p.test:8080'"},
      {"a http://a:b@x.test and socks5://c:d@y.test end",
       "a http://a:***@x.test and socks5://c:***@y.test end"},
      {"https://host.test/user:pw@not-authority", "https://host.test/user:pw@not-authority"},
      {"no url here", "no url here"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_credentials(c.text), c.expected) << c.text;
}

TEST(Redact, CredentialHeaders) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"Authorization: Bearer abc", "Authorization: ***"},
      {"proxy-authorization: Basic dTpw", "proxy-authorization: ***"},
      {"Cookie: session=1", "Cookie: ***"},
      {"Set-Cookie: session=1; Path=/", "Set-Cookie: ***"},
      {"User-Agent: veltane-installer/0.4.0", "User-Agent: veltane-installer/0.4.0"},
      {"Location: http://u:pw@host.test/", "Location: http://u:***@host.test/"},
      {"GET /path HTTP/1.1", "GET /path HTTP/1.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_header_line(c.line), c.expected) << c.line;
}

}  // namespace
}  // namespace veltane::net
