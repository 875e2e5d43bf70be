// The installation driver without an install subcommand: nothing installed, nothing reported.
#include "install/driver.hpp"

#include <gtest/gtest.h>

#include "support/recording_progress.hpp"

namespace veltane::install {
namespace {

TEST(DoInstall, WithoutAnInstallSubcommandNothingIsInstalledOrReported) {
  const testing::RecordingProgress progress;
  EXPECT_EQ(do_install(InstallRequest{}, progress).result, InstallationResult::NothingInstalled);
  EXPECT_TRUE(progress.reports().empty());
}

}  // namespace
}  // namespace veltane::install
