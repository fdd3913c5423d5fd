// GroupPushHolds: a bounded number of pushes wait; beyond it a group's line
// spills (its later pushes too, so none overtakes a spilled one) and says,
// once its held pushes have gone, up to which sequence the spilled ones go;
// a group the user left hands back what it held.
#include "core/message/road/group_push_holds.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::shared_ptr<im::Message> Push(const std::string& group_id, uint64_t sequence) {
  auto message = std::make_shared<im::Message>();
  message->group_id = group_id;
  message->sequence = sequence;
  return message;
}

std::vector<uint64_t> TakeAll(GroupPushHolds* holds, const std::string& group_id) {
  std::vector<uint64_t> sequences;
  while (auto next = holds->TakeNext(group_id)) sequences.push_back(next->sequence);
  return sequences;
}

TEST(GroupPushHoldsTest, BeyondTheBoundALineSpillsUntilItsHeldPushesHaveGone) {
  GroupPushHolds holds;
  holds.Open();
  holds.FetchStarted("busy");
  holds.FetchStarted("quiet");
  ASSERT_TRUE(holds.Hold(Push("quiet", 7)));
  for (uint64_t sequence = 1; holds.held() < GroupPushHolds::kMaxHeld; ++sequence) {
    ASSERT_TRUE(holds.Hold(Push("busy", sequence)));
  }
  // Full: the next pushes of any group are not held.
  EXPECT_FALSE(holds.Hold(Push("busy", 5000)));
  holds.Spill("busy", 5000);
  EXPECT_FALSE(holds.Hold(Push("quiet", 8)));
  holds.Spill("quiet", 8);
  EXPECT_EQ(holds.held(), GroupPushHolds::kMaxHeld);

  // Room again, but a spilled line takes no more: its pushes would go
  // before the spilled ones are fetched.
  holds.FetchEnded("quiet");
  EXPECT_EQ(TakeAll(&holds, "quiet"), std::vector<uint64_t>{7});
  EXPECT_TRUE(holds.MustWait("quiet"));
  EXPECT_FALSE(holds.Hold(Push("quiet", 9)));
  holds.Spill("quiet", 9);
  EXPECT_FALSE(holds.Hold(Push("busy", 5001)));
  holds.Spill("busy", 5001);
  EXPECT_EQ(holds.TakeSpilled("quiet"), 9u);
  EXPECT_FALSE(holds.MustWait("quiet"));
  EXPECT_EQ(holds.TakeSpilled("quiet"), std::nullopt);

  // The busy group's spill waits for its fetch and its held pushes.
  EXPECT_EQ(holds.TakeSpilled("busy"), std::nullopt);
  holds.FetchEnded("busy");
  EXPECT_EQ(holds.Groups(), std::vector<std::string>{"busy"});
  EXPECT_EQ(holds.TakeSpilled("busy"), std::nullopt);
  EXPECT_EQ(TakeAll(&holds, "busy").size(), GroupPushHolds::kMaxHeld - 1);
  EXPECT_EQ(holds.TakeSpilled("busy"), 5001u);
  EXPECT_EQ(holds.held(), 0u);
  EXPECT_TRUE(holds.Groups().empty());
  EXPECT_TRUE(holds.Hold(Push("busy", 5002))) << "a new line after the spill";
}

TEST(GroupPushHoldsTest, ALeftGroupsLineEndsAndHandsBackItsPushesInOrder) {
  GroupPushHolds holds;
  holds.Open();
  holds.FetchStarted("left");
  holds.FetchStarted("left");
  ASSERT_TRUE(holds.Hold(Push("left", 3)));
  ASSERT_TRUE(holds.Hold(Push("left", 4)));
  holds.HoldFirst(Push("left", 2));
  ASSERT_TRUE(holds.Hold(Push("other", 1)));

  std::vector<uint64_t> dropped;
  for (const auto& message : holds.Drop("left")) dropped.push_back(message->sequence);
  EXPECT_EQ(dropped, (std::vector<uint64_t>{2, 3, 4}));
  EXPECT_FALSE(holds.MustWait("left"));
  EXPECT_FALSE(holds.Fetching("left"));
  holds.FetchEnded("left");  // a fetch that ends later changes nothing
  EXPECT_FALSE(holds.MustWait("left"));
  EXPECT_EQ(holds.held(), 1u);
  EXPECT_TRUE(holds.Drop("left").empty());
}

}  // namespace
