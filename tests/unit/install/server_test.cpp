// The Wendle version check of the server installation.
#include <gtest/gtest.h>

#include <string>

#include "errors.hpp"
#include "install/server.hpp"

namespace veltane::install::server {
namespace {

// Checks that a Wendle version is usable as a single path component: separators, the special dot
// names, empty text and control characters are refused.
TEST(WendleVersion, RefusesNamesThatLeaveTheFolder) {
  for (const char* version : {"..", "../x", "a/b", "a\\b", "/", ".", "", "1.2.0\n", "\x1b[2J"}) {
    EXPECT_THROW(check_wendle_version(version), InstallerError) << version;
  }
  // Dots are harmful only as the whole names "." and "..", so "..." passes.
  for (const char* version : {"1.2.0", "1.2.0+build.3", "...", "1..2"}) {
    EXPECT_NO_THROW(check_wendle_version(version)) << version;
  }
}

}  // namespace
}  // namespace veltane::install::server
