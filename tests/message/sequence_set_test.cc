// SequenceSet: ranges join when they overlap or touch, split when a part is
// taken out, and nothing wraps at the largest sequence.
#include "core/message/sync/sequence_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace {

using SetRanges = std::map<uint64_t, uint64_t>;
using RangeList = std::vector<SequenceSet::Range>;
constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();

// The steps run in order on one set, so each row's expected ranges include what the rows before it
// left behind. A new row in the middle changes the expectation of those after it.
TEST(SequenceSetTest, AddJoinsRemoveSplitsAndCountsHold) {
  struct Step {
    const char* name;
    bool add;
    uint64_t first;
    uint64_t last;
    uint64_t added;  // what Add answers
    SetRanges after;
  };
  const Step steps[] = {
      {"from 0 starts at 1", true, 0, 5, 5, {{1, 5}}},
      {"touching joins", true, 6, 9, 4, {{1, 9}}},
      {"apart stays apart", true, 20, 29, 10, {{1, 9}, {20, 29}}},
      {"overlapping both joins all", true, 5, 25, 10, {{1, 29}}},
      {"nothing new", true, 3, 7, 0, {{1, 29}}},
      {"first above last adds nothing", true, 9, 8, 0, {{1, 29}}},
      {"the top", true, kLargest - 1, kLargest, 2, {{1, 29}, {kLargest - 1, kLargest}}},
      {"touching the top", true, kLargest - 5, kLargest - 2, 4, {{1, 29}, {kLargest - 5, kLargest}}},
      {"a hole", false, 10, 19, 0, {{1, 9}, {20, 29}, {kLargest - 5, kLargest}}},
      {"across ranges", false, 5, 24, 0, {{1, 4}, {25, 29}, {kLargest - 5, kLargest}}},
      {"to the top", false, kLargest - 1, kLargest, 0, {{1, 4}, {25, 29}, {kLargest - 5, kLargest - 2}}},
  };
  SequenceSet set;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.add) {
      EXPECT_EQ(set.Add(step.first, step.last), step.added);
    } else {
      // Remove's result is not looked at, so the 0 in the added column of the removal rows is a
      // filler.
      set.Remove(step.first, step.last);
    }
    EXPECT_EQ(set.ranges(), step.after);
  }
  // What the last step leaves: 1 to 4 is four numbers, 25 to 29 is five, and kLargest - 5 to
  // kLargest - 2 is four.
  EXPECT_EQ(set.Count(), 4u + 5u + 4u);

  SequenceSet whole;
  // A first of 0 is raised to 1, so the full range holds kLargest numbers. Counting 0 as well
  // would make 2^64, which does not fit in uint64_t.
  EXPECT_EQ(whole.Add(0, kLargest), kLargest);
  EXPECT_EQ(whole.Count(), kLargest);
}

TEST(SequenceSetTest, LookUpsWithinAndMissingReachTheTop) {
  SequenceSet set;
  set.Add(10, 19);
  set.Add(30, 39);
  set.Add(kLargest - 9, kLargest);
  EXPECT_TRUE(set.Contains(10));
  EXPECT_FALSE(set.Contains(20));
  EXPECT_TRUE(set.Contains(kLargest));
  EXPECT_EQ(set.LowestFrom(0), 10u);
  EXPECT_EQ(set.LowestFrom(15), 15u);
  EXPECT_EQ(set.LowestFrom(20), 30u);
  EXPECT_EQ(set.LowestFrom(40), kLargest - 9);
  EXPECT_EQ(set.RangeEnd(12), 19u);
  EXPECT_EQ(set.RangeEnd(kLargest), kLargest);
  // The ranges come back cut to the bounds asked for: 10 to 19 gives 15 to 19, and 30 to 39 gives
  // 30 to 35.
  EXPECT_EQ(set.Within(15, 35), (RangeList{{15, 19}, {30, 35}}));
  EXPECT_EQ(set.Within(20, 29), RangeList{});
  EXPECT_EQ(set.Missing(15, 35), (RangeList{{20, 29}}));
  EXPECT_EQ(set.Missing(0, 12), (RangeList{{1, 9}}));
  // The hole ends just below the last range. That range reaches kLargest, so there is no number
  // after it from which another hole could start.
  EXPECT_EQ(set.Missing(35, kLargest), (RangeList{{40, kLargest - 10}}));
  EXPECT_EQ(set.Missing(kLargest - 5, kLargest), RangeList{});
  EXPECT_EQ(set.Missing(20, 29), (RangeList{{20, 29}}));

  SequenceSet empty;
  EXPECT_EQ(empty.LowestFrom(1), std::nullopt);
  EXPECT_EQ(empty.Missing(1, kLargest), (RangeList{{1, kLargest}}));
}

}  // namespace
