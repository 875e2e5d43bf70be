// Library download addresses and the Wendle version check of the server installation.
#include <gtest/gtest.h>

#include <string>

#include "errors.hpp"
#include "install/server.hpp"

namespace veltane::install::server {
namespace {

struct UrlCase {
  const char* name;
  const char* url;
  const char* expected;
};

class LibraryUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(LibraryUrl, JoinsWithExactlyOneSlash) {
  EXPECT_EQ(library_url(GetParam().url, "net/a/b/1/b-1.jar"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, LibraryUrl,
    ::testing::Values(UrlCase{"trailing_slash", "https://maven.example/releases/",
                              "https://maven.example/releases/net/a/b/1/b-1.jar"},
                      // The metadata edit sets the intermediary library's url without the trailing "/".
                      UrlCase{"no_trailing_slash", "https://maven.example/releases",
                              "https://maven.example/releases/net/a/b/1/b-1.jar"},
                      UrlCase{"empty", "", "/net/a/b/1/b-1.jar"}),
    [](const ::testing::TestParamInfo<UrlCase>& param_info) { return std::string(param_info.param.name); });

TEST(WendleVersion, RefusesNamesThatLeaveTheFolder) {
  for (const char* version : {"..", "../x", "a/b", "a\\b", "/", ".", "", "1.2.0\n", "\x1b[2J"}) {
    EXPECT_THROW(check_wendle_version(version), InstallerError) << version;
  }
  for (const char* version : {"1.2.0", "1.2.0+build.3", "...", "1..2"}) {
    EXPECT_NO_THROW(check_wendle_version(version)) << version;
  }
}

}  // namespace
}  // namespace veltane::install::server
