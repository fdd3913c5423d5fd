#include "core/message/sync/group_sequence_tracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using Gap = GroupSequenceTracker::Gap;
constexpr std::optional<Gap> kNone = std::nullopt;

TEST(GroupSequenceTrackerTest, AJumpAheadAsksForTheSequencesBetweenAndNothingElseDoes) {
  GroupSequenceTracker tracker;
  // The first of a group only sets the mark.
  EXPECT_EQ(tracker.Receive("g", 10), kNone);
  EXPECT_EQ(tracker.Receive("g", 11), kNone);
  EXPECT_EQ(tracker.Receive("g", 14), (Gap{12, 13}));
  // Late or repeated ones are no gap, and do not lower the mark.
  EXPECT_EQ(tracker.Receive("g", 12), kNone);
  EXPECT_EQ(tracker.Receive("g", 14), kNone);
  EXPECT_EQ(tracker.Receive("g", 15), kNone);
  // Groups are apart; a noted sequence (the user's own, a fetched one)
  // moves the mark without a gap of its own.
  EXPECT_EQ(tracker.Receive("h", 3), kNone);
  tracker.Note("g", 16);
  EXPECT_EQ(tracker.Receive("g", 17), kNone);
  // A long gap is answered whole.
  EXPECT_EQ(tracker.Receive("g", 1000), (Gap{18, 999}));
  // A new session starts over.
  tracker.Clear();
  EXPECT_EQ(tracker.Receive("g", 2000), kNone);
}

// The synchronisation after login seeds the mark, so the first push of the
// session that went missing is a gap too; so is the very first message of
// a group that had none.
TEST(GroupSequenceTrackerTest, ASeededMarkMakesALostFirstPushAGap) {
  GroupSequenceTracker tracker;
  tracker.Seed("g", 7);
  EXPECT_EQ(tracker.Receive("g", 9), (Gap{8, 8}));
  tracker.Seed("empty", 0);
  EXPECT_EQ(tracker.Receive("empty", 2), (Gap{1, 1}));
  // A seed never lowers a mark the session already moved.
  tracker.Seed("g", 3);
  EXPECT_EQ(tracker.Receive("g", 10), kNone);
}

}  // namespace
