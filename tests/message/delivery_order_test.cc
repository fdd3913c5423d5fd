// DeliveryOrder: announcements run in the order their places were taken,
// one conversation's line at a time, whatever order they become ready in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/road/delivery_order.h"
#include "platform/base/bind.h"

namespace {

const im::ConversationKey kAlice(1, "alice");
const im::ConversationKey kTeam(2, "team");

base::OnceClosure Record(std::vector<std::string>* runs, std::string name) {
  return base::BindOnce([](std::vector<std::string>* runs, const std::string& name) { runs->push_back(name); }, runs,
                        std::move(name));
}

TEST(DeliveryOrderTest, AnnouncementsWaitForTheEarlierPlacesOfTheirConversationOnly) {
  DeliveryOrder order;
  std::vector<std::string> runs;
  const DeliveryOrder::Place first = order.Enter(kAlice);
  const DeliveryOrder::Place second = order.Enter(kAlice);
  const DeliveryOrder::Place third = order.Enter(kAlice);
  const DeliveryOrder::Place group = order.Enter(kTeam);

  order.Ready(third, Record(&runs, "third"));
  order.Ready(second, Record(&runs, "second"));
  // Another conversation's line does not wait for alice's.
  order.Ready(group, Record(&runs, "group"));
  EXPECT_EQ(runs, (std::vector<std::string>{"group"}));
  // The first goes unannounced (a known message): those behind it run.
  order.Leave(first);
  EXPECT_EQ(runs, (std::vector<std::string>{"group", "second", "third"}));
  EXPECT_EQ(order.waiting(), 0u);

  // A place not (or no longer) in a line runs at once; leaving it twice is
  // harmless.
  order.Leave(first);
  order.Ready(first, Record(&runs, "late"));
  EXPECT_EQ(runs.back(), "late");
}

TEST(DeliveryOrderTest, AnAnnouncementMayMakeTheNextPlaceReadyOrClearTheLines) {
  DeliveryOrder order;
  std::vector<std::string> runs;
  const DeliveryOrder::Place first = order.Enter(kAlice);
  const DeliveryOrder::Place second = order.Enter(kAlice);
  const DeliveryOrder::Place third = order.Enter(kAlice);
  order.Ready(third, Record(&runs, "third"));
  // The first's announcement makes the second ready: it runs after the
  // first, before the third.
  order.Ready(first, base::BindOnce(
                         [](DeliveryOrder* order, DeliveryOrder::Place second, std::vector<std::string>* runs) {
                           runs->push_back("first");
                           order->Ready(second, Record(runs, "second"));
                           runs->push_back("first done");
                         },
                         &order, second, &runs));
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "first done", "second", "third"}));

  // Clear from an announcement drops what waits behind it, unrun.
  runs.clear();
  const DeliveryOrder::Place a = order.Enter(kAlice);
  const DeliveryOrder::Place b = order.Enter(kAlice);
  order.Ready(b, Record(&runs, "b"));
  order.Ready(a, base::BindOnce(
                     [](DeliveryOrder* order, std::vector<std::string>* runs) {
                       runs->push_back("a");
                       order->Clear();
                     },
                     &order, &runs));
  EXPECT_EQ(runs, (std::vector<std::string>{"a"}));
  EXPECT_EQ(order.waiting(), 0u);
}

}  // namespace
