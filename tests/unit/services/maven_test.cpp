// The Maven query addresses: the artifact path is appended as given.
#include <gtest/gtest.h>

#include "services/maven.hpp"
#include "settings.hpp"

namespace veltane::services::maven {
namespace {

TEST(MavenUrls, ArtifactPathAppendedUnchanged) {
  EXPECT_EQ(latest_version_url(wendle_artifact),
            settings::maven_url() + "/api/maven/latest/version/releases/net/veltanemc/wendle");
  EXPECT_EQ(latest_file_url(wendle_artifact),
            settings::maven_url() + "/api/maven/latest/file/releases/net/veltanemc/wendle");
  EXPECT_EQ(latest_file_url("group/other"),
            settings::maven_url() + "/api/maven/latest/file/releases/net/veltanemc/group/other");
}

}  // namespace
}  // namespace veltane::services::maven
