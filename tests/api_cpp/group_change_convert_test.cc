// The group change kinds keep their own numbers: an attribute change or an
// empty change must not reach the app as a name change.
#include <gtest/gtest.h>

#include "api/cpp/convert/group_change_convert.h"

namespace {

TEST(GroupChangeConvertTest, EveryKnownKindKeepsItsNumber) {
  const struct {
    int32_t engine;
    int32_t expected;
  } cases[] = {{1, 1}, {2, 2}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {12, 12}, {0, 1}, {13, 1}, {-3, 1}};
  for (const auto& c : cases) EXPECT_EQ(ConvertToV2KEVGroupInfoChangeType(c.engine), c.expected) << c.engine;
}

}  // namespace
