// The program's own interruption (the window's Cancel): the flag Ctrl-C raises, and forgetting it once the
// work has unwound.
#include <gtest/gtest.h>

#include "os/stop.hpp"
#include "runtime/interrupt.hpp"

namespace veltane::runtime::interrupt {
namespace {

TEST(InterruptRequest, RequestStopRaisesTheFlagCtrlCRaisesAndResetForgetsIt) {
  ASSERT_FALSE(requested());
  request_stop();
  request_stop();  // a second cancel is no second signal: the process goes on
  EXPECT_TRUE(requested());
  EXPECT_EQ(signal_number(), os::stop_interrupt);
  EXPECT_EQ(exit_status(), 128 + os::stop_interrupt);
  try {
    check();
    ADD_FAILURE() << "check() did not throw";
  } catch (const InterruptedError& error) {
    EXPECT_EQ(error.signal_number(), os::stop_interrupt);
  }
  reset();
  EXPECT_FALSE(requested());
  EXPECT_NO_THROW(check());
}

}  // namespace
}  // namespace veltane::runtime::interrupt
