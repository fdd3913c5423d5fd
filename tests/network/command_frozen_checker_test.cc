/*
 * Feeds serialized overload pushes to a checker and asks, at chosen clock times, whether a command
 * is frozen and with which error. OverloadBody encodes a push, Receive hands it to the checker,
 * and Frozen queries it through Check. The checker reads time from clock_, so a freeze runs out
 * only when a test advances that clock.
 */
#include "core/network/connection/command_frozen_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/pb/pb_field_writer.h"
#include "testing/support/simple_test_tick_clock.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

// A null seconds pointer leaves field 2 out of the message, which lets a test tell an absent
// duration from a zero one.
NQCopyOnWriteBuffer OverloadBody(const std::string& command, const int32_t* seconds, int32_t code,
                                 const std::string& message) {
  PbFieldWriter writer;
  writer.AddString(1, command);
  if (seconds != nullptr) writer.AddInt32(2, *seconds);
  writer.AddInt32(3, code);
  writer.AddString(4, message);
  std::vector<uint8_t> bytes(writer.ByteSize());
  writer.SerializeToArray(bytes.data());
  return NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

NQCopyOnWriteBuffer OverloadBody(const std::string& command, int32_t seconds, int32_t code,
                                 const std::string& message) {
  return OverloadBody(command, &seconds, code, message);
}

class CommandFrozenCheckerTest : public ::testing::Test {
 protected:
  // Check reports through code_ and message_, so tests assert that this returned true before they
  // read either one.
  bool Frozen(const std::string& command) { return checker_.Check(command, &code_, &message_); }
  void Advance(int64_t seconds) { clock_.Advance(base::TimeDelta::FromSeconds(seconds)); }

  base::SimpleTestTickClock clock_;
  CommandFrozenChecker checker_{&clock_};
  int32_t code_ = 0;
  std::string message_;
};

TEST_F(CommandFrozenCheckerTest, FreezesForThePushedSecondsWithThePushedError) {
  checker_.Receive(OverloadBody("im_open_msg.msg_send", 30, -10114, "busy"));
  EXPECT_FALSE(Frozen("group_open_svc.group_msg_send"));
  ASSERT_TRUE(Frozen("im_open_msg.msg_send"));
  EXPECT_EQ(code_, -10114);
  EXPECT_EQ(message_, "busy");
  // The end of the freeze is exclusive: one microsecond short of 30 seconds still refuses, exactly
  // 30 seconds does not.
  clock_.Advance(base::TimeDelta::FromSeconds(30) - base::TimeDelta::FromMicroseconds(1));
  EXPECT_TRUE(Frozen("im_open_msg.msg_send"));
  clock_.Advance(base::TimeDelta::FromMicroseconds(1));
  EXPECT_FALSE(Frozen("im_open_msg.msg_send"));
  EXPECT_EQ(checker_.frozen_count(), 0u);
}

TEST_F(CommandFrozenCheckerTest, SecondsAreClampedToHalfAnHour) {
  // 3600 seconds is cut to 1800, so the command is frozen at 1799 and free at 1800.
  checker_.Receive(OverloadBody("a", 3600, 1, "x"));
  Advance(1799);
  EXPECT_TRUE(Frozen("a"));
  Advance(1);
  EXPECT_FALSE(Frozen("a"));

  // Negative and missing durations give no freeze, even with the clock unmoved.
  checker_.Receive(OverloadBody("b", -5, 1, "x"));
  checker_.Receive(OverloadBody("c", nullptr, 1, "x"));
  checker_.Receive(OverloadBody("d", INT32_MIN, 1, "x"));
  EXPECT_FALSE(Frozen("b"));
  EXPECT_FALSE(Frozen("c"));
  EXPECT_FALSE(Frozen("d"));
}

TEST_F(CommandFrozenCheckerTest, FarClockSaturatesInsteadOfWrapping) {
  // Only 10 seconds remain before the largest tick value, so adding 1800 would overflow; a wrapped
  // end time would lie in the past and the command would look free.
  clock_.SetNowTicks(base::TimeTicks::Max() - base::TimeDelta::FromSeconds(10));
  checker_.Receive(OverloadBody("a", 1800, 7, "late"));
  EXPECT_TRUE(Frozen("a"));
}

TEST_F(CommandFrozenCheckerTest, SecondPushReplacesTheFirst) {
  checker_.Receive(OverloadBody("a", 100, 1, "first"));
  checker_.Receive(OverloadBody("a", 10, 2, "second"));
  ASSERT_TRUE(Frozen("a"));
  EXPECT_EQ(code_, 2);
  EXPECT_EQ(message_, "second");
  // The end time comes from the second push alone; the first would have held the command for 100
  // seconds.
  Advance(10);
  EXPECT_FALSE(Frozen("a"));
}

TEST_F(CommandFrozenCheckerTest, UndecodableBodyChangesNothing) {
  checker_.Receive(OverloadBody("a", 100, 1, "x"));
  // Tag 0x0a opens field 1 as a length-delimited value and 0x05 promises five bytes, but only one
  // follows, so decoding fails.
  const uint8_t bad[] = {0x0a, 0x05, 'a'};
  checker_.Receive(NQCopyOnWriteBuffer(bad, sizeof(bad)));
  checker_.Receive(NQCopyOnWriteBuffer());
  EXPECT_EQ(checker_.frozen_count(), 1u);
  EXPECT_TRUE(Frozen("a"));
}

TEST_F(CommandFrozenCheckerTest, HeldEntriesAreBounded) {
  // Offers ten commands more than the limit; the count must stop at the limit.
  for (size_t i = 0; i < CommandFrozenChecker::kMaxFrozenCommands + 10; ++i) {
    checker_.Receive(OverloadBody("cmd" + std::to_string(i), 60, 1, "x"));
  }
  EXPECT_EQ(checker_.frozen_count(), CommandFrozenChecker::kMaxFrozenCommands);
  // A command already held can still be refreshed.
  checker_.Receive(OverloadBody("cmd0", 600, 9, "again"));
  ASSERT_TRUE(Frozen("cmd0"));
  EXPECT_EQ(code_, 9);
  // Expired entries make room.
  Advance(60);
  // The 60-second entries have all run out by now, while cmd0 was refreshed to 600 seconds, so
  // cmd0 and fresh make up the count of 2.
  checker_.Receive(OverloadBody("fresh", 60, 1, "x"));
  EXPECT_TRUE(Frozen("fresh"));
  EXPECT_EQ(checker_.frozen_count(), 2u);
}

}  // namespace
