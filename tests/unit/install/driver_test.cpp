// The installation driver without an install subcommand: nothing installed, nothing reported.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "install/driver.hpp"

namespace veltane::ui {
namespace {

TEST(DoInstall, WithoutAnInstallSubcommandNothingIsInstalledOrReported) {
  auto channel = std::make_shared<runtime::ProgressChannel>();
  EXPECT_EQ(do_install(InstallRequest{}, runtime::ProgressSender(channel)),
            InstallationResult::NothingInstalled);
  channel->close();
  EXPECT_EQ(channel->receive_for(std::chrono::milliseconds(0)), std::nullopt);
}

}  // namespace
}  // namespace veltane::ui
