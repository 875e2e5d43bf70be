// Relative paths for manifests and JSON.
#include "files/relative_path.hpp"

#include <gtest/gtest.h>

#include "errors.hpp"

namespace veltane::files {
namespace {

// Strips a base folder from a path and expects forward slashes, with doubled or trailing
// separators making no difference.
TEST(PortableRelativePath, ComparesWholeComponents) {
  EXPECT_EQ(portable_relative_path("/srv/mc/libraries/a.jar", "/srv/mc"), "libraries/a.jar");
  EXPECT_EQ(portable_relative_path("/srv/mc/libraries/a.jar", "/srv/mc/"), "libraries/a.jar");
  EXPECT_EQ(portable_relative_path("/srv/mc//libraries/a.jar", "/srv/mc"), "libraries/a.jar");
  EXPECT_EQ(portable_relative_path("/srv/mc/lib\\raries/a.jar", "/srv/mc"), "lib/raries/a.jar");
  // "/srv/mcx" begins with the text "/srv/mc" but is another component, so it lies outside the
  // base.
  EXPECT_THROW(portable_relative_path("/srv/mcx/a.jar", "/srv/mc"), InstallerError);
  EXPECT_THROW(portable_relative_path("/srv", "/srv/mc"), InstallerError);
  // The byte FF cannot occur in UTF-8, which yields nullopt rather than an exception.
  EXPECT_EQ(portable_relative_path("/srv/mc/bad\xFF.jar", "/srv/mc"), std::nullopt);
}

}  // namespace
}  // namespace veltane::files
