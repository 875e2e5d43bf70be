// Progress through the channel: reports arrive in order, the end of the sender is seen once all are taken,
// and reports for a receiver that is gone are dropped.
#include "runtime/progress_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace veltane::runtime {
namespace {

constexpr auto no_wait = std::chrono::milliseconds(0);

void report_two(const Progress& progress) {
  progress.report(0.2F, "first");
  progress.report(1.0F, "second");
}

TEST(ProgressChannel, ReportsArriveInOrderAndTheEndAfterTheLast) {
  auto channel = std::make_shared<ProgressChannel>();
  report_two(ProgressSender(channel));
  channel->close();
  EXPECT_FALSE(channel->closed_and_empty());
  const auto first = channel->receive_for(no_wait);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->fraction, 0.2F);
  EXPECT_EQ(first->text, "first");
  const auto second = channel->receive_for(no_wait);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->fraction, 1.0F);
  EXPECT_EQ(second->text, "second");
  EXPECT_EQ(channel->receive_for(no_wait), std::nullopt);
  EXPECT_TRUE(channel->closed_and_empty());
}

TEST(ProgressChannel, ReportsAfterTheReceiverIsGoneAreDropped) {
  auto channel = std::make_shared<ProgressChannel>();
  ProgressSender progress(channel);
  progress.report(0.1F, "shown");
  channel->close_receiver();
  progress.report(0.5F, "dropped");
  channel->close();
  EXPECT_EQ(channel->receive_for(no_wait), std::nullopt);
  EXPECT_TRUE(channel->closed_and_empty());
}

}  // namespace
}  // namespace veltane::runtime
