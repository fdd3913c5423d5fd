#include "core/message/sync/group_sequence_tracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Sequences = std::vector<uint64_t>;

TEST(GroupSequenceTrackerTest, AJumpAheadAsksForTheSequencesBetweenAndNothingElseDoes) {
  GroupSequenceTracker tracker;
  // The first of a group only sets the mark.
  EXPECT_EQ(tracker.Receive("g", 10), Sequences());
  EXPECT_EQ(tracker.Receive("g", 11), Sequences());
  EXPECT_EQ(tracker.Receive("g", 14), (Sequences{12, 13}));
  // Late or repeated ones are no gap, and do not lower the mark.
  EXPECT_EQ(tracker.Receive("g", 12), Sequences());
  EXPECT_EQ(tracker.Receive("g", 14), Sequences());
  EXPECT_EQ(tracker.Receive("g", 15), Sequences());
  // Groups are apart; a noted sequence (the user's own, a fetched one)
  // moves the mark without a gap of its own.
  EXPECT_EQ(tracker.Receive("h", 3), Sequences());
  tracker.Note("g", 16);
  EXPECT_EQ(tracker.Receive("g", 17), Sequences());
  // A long gap asks for its newest sequences only.
  const Sequences long_gap = tracker.Receive("g", 1000);
  ASSERT_EQ(long_gap.size(), GroupSequenceTracker::kMaxGapFetch);
  EXPECT_EQ(long_gap.front(), 900u);
  EXPECT_EQ(long_gap.back(), 999u);
  // A new session starts over.
  tracker.Clear();
  EXPECT_EQ(tracker.Receive("g", 2000), Sequences());
}

// The synchronisation after login seeds the mark, so the first push of the
// session that went missing is a gap too; so is the very first message of
// a group that had none.
TEST(GroupSequenceTrackerTest, ASeededMarkMakesALostFirstPushAGap) {
  GroupSequenceTracker tracker;
  tracker.Seed("g", 7);
  EXPECT_EQ(tracker.Receive("g", 9), (Sequences{8}));
  tracker.Seed("empty", 0);
  EXPECT_EQ(tracker.Receive("empty", 2), (Sequences{1}));
  // A seed never lowers a mark the session already moved.
  tracker.Seed("g", 3);
  EXPECT_EQ(tracker.Receive("g", 10), Sequences());
}

}  // namespace
