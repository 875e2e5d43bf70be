// Every end of an installation as a value: what the window shows once its worker is done.
#include "install/outcome.hpp"

#include <gtest/gtest.h>

#include <string>

#include "runtime/interrupt.hpp"
#include "support/scoped_env.hpp"

namespace veltane::install {
namespace {

class Discard final : public runtime::Progress {
  void receive(float, std::string) const override {}
};

TEST(RunInstallation, NoModeInstallsNothing) {
  const auto outcome = run_installation(InstallRequest{}, Discard{});
  ASSERT_TRUE(outcome.report.has_value());
  EXPECT_EQ(outcome.report->result, InstallationResult::NothingInstalled);
  EXPECT_FALSE(outcome.error || outcome.interrupted || outcome.fault);
}

// The services cannot be reached (nothing listens on port 1): a failure, or, once an interruption was
// asked for, an interruption, whichever the stop met first.
TEST(RunInstallation, AFailureAfterAnInterruptionIsTheInterruption) {
  testing::ScopedEnv env;
  for (const char* name : {"VELTANE_META_URL", "VELTANE_MANIFEST_URL", "VELTANE_MAVEN_URL"}) {
    env.set(name, "https://127.0.0.1:1");
  }
  ClientRequest client{.dir = "unused", .generate_profile = false, .install = {}};
  client.install.minecraft_version = "1.8.9";
  const InstallRequest request = client;

  const auto failed = run_installation(request, Discard{});
  ASSERT_TRUE(failed.error.has_value());
  EXPECT_FALSE(failed.interrupted || failed.report || failed.fault);

  runtime::interrupt::request_stop();
  const auto stopped = run_installation(request, Discard{});
  runtime::interrupt::reset();
  EXPECT_TRUE(stopped.interrupted);
  EXPECT_FALSE(stopped.error || stopped.report || stopped.fault);
}

}  // namespace
}  // namespace veltane::install
