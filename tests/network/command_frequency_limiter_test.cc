/*
 * Drives a per-command request limiter with a hand-moved clock and a replaceable server config,
 * checking when requests are refused and which commands hold a counter. Time moves only through
 * clock_.Advance, and config_.Set changes the limits under a limiter that is already in use. gtest
 * builds a new fixture for each test, so no counts carry over.
 */
#include "core/network/connection/command_frequency_limiter.h"

#include <gtest/gtest.h>

#include "testing/support/simple_test_tick_clock.h"
#include "tests/network/server_config_scope.h"

namespace {

class CommandFrequencyLimiterTest : public ::testing::Test {
 protected:
  nerova::testing::ServerConfigScope config_;
  base::SimpleTestTickClock clock_;
  // Declared after clock_ because it takes that clock's address; members are destroyed in reverse
  // order, so the clock outlives it.
  CommandFrequencyLimiter limiter_{&clock_};
};

TEST_F(CommandFrequencyLimiterTest, BuiltinLimitRefusesTheTwentyFirstAndKeepsCounting) {
  const std::string command = "profile_change.subscribe";
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(limiter_.IsLimited(command)) << i;
  EXPECT_TRUE(limiter_.IsLimited(command));
  // The window ends only when the whole seconds elapsed exceed 5: at 5,999 ms
  // the refused requests are still counted.
  clock_.Advance(base::TimeDelta::FromMilliseconds(5999));
  EXPECT_TRUE(limiter_.IsLimited(command));
  clock_.Advance(base::TimeDelta::FromMilliseconds(1));
  EXPECT_FALSE(limiter_.IsLimited(command));  // a new window, count 1
  // The request that opened the window counts as 1, so 19 more reach 20 and the next is refused.
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(limiter_.IsLimited(command)) << i;
  EXPECT_TRUE(limiter_.IsLimited(command));
}

TEST_F(CommandFrequencyLimiterTest, ServerLimitReplacesBuiltinAndUnlimitedCommandsKeepNoCounter) {
  // The limit list is itself a JSON string inside the JSON object, hence the escaped quotes.
  config_.Set(R"({"command_frequency_limit":"[{\"command\":\"profile_change.subscribe\",\"interval\":1,\"count\":2},)"
              R"({\"command\":\"Sns.FriendAdd_PB\",\"interval\":10,\"count\":1}]"})");
  EXPECT_FALSE(limiter_.IsLimited("profile_change.subscribe"));
  EXPECT_FALSE(limiter_.IsLimited("profile_change.subscribe"));
  EXPECT_TRUE(limiter_.IsLimited("profile_change.subscribe"));
  EXPECT_FALSE(limiter_.IsLimited("Sns.FriendAdd_PB"));
  EXPECT_TRUE(limiter_.IsLimited("Sns.FriendAdd_PB"));
  EXPECT_EQ(limiter_.counter_count(), 2u);

  for (int i = 0; i < 100; ++i) EXPECT_FALSE(limiter_.IsLimited("im_open_msg.msg_send"));
  EXPECT_EQ(limiter_.counter_count(), 2u);

  // A command that loses its limit loses its counter.
  config_.Set("{}");
  EXPECT_FALSE(limiter_.IsLimited("Sns.FriendAdd_PB"));
  EXPECT_EQ(limiter_.counter_count(), 1u);
}

TEST_F(CommandFrequencyLimiterTest, ZeroCountRefusesEveryRequest) {
  // The interval is the largest unsigned 64-bit value, so advancing ten years does not end the
  // window.
  config_.Set(R"({"command_frequency_limit":"[{\"command\":\"a.b\",\"interval\":18446744073709551615,\"count\":0}]"})");
  EXPECT_TRUE(limiter_.IsLimited("a.b"));
  clock_.Advance(base::TimeDelta::FromDays(3650));
  EXPECT_TRUE(limiter_.IsLimited("a.b"));
}

}  // namespace
