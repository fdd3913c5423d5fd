// End to end (see e2e_message_fixture.h): what the app reads on the news of
// a message agrees with that message. A conversation list and the unread
// total read once a message was heard include it, even while the new
// conversation still waits for its peer's details; and texts that a sender
// sent one after another reach the receiver in that order, also when the
// login's synchronisation brings the first and pushes bring the next ones.
// A conversation waiting for its peer's details holds back no other
// conversation, and online-only messages wait for no synchronisation. The
// service holds the answers of one command at a time, so each run meets
// the same interleaving.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

// The joined-group list and a group's message fetch (the friend details
// and the C2C synchronisation's page are the fixture's).
constexpr char kJoinedGroups[] = "group_open_tcp_svc.get_group_list";
constexpr char kGroupFetch[] = "group_open_svc.group_msg_get";

class DeliveryOrderEndToEndTest : public MessageEndToEndTest {};

TEST_P(DeliveryOrderEndToEndTest, AMessageIsHeardOnlyOnceItsConversationIsListedAndCounted) {
  World("add_group team Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  // The total is reported from the first question on.
  EXPECT_EQ(UnreadTotal(bob), 0);

  World(std::string("hold_answers ") + kFriendDetails + " on");
  // Stored and pushed by the service itself: only bob's client asks for
  // details. It has the message and asks for alice's for its new
  // conversation, whose answer waits.
  World("deliver_c2c alice bob text=first");
  ASSERT_TRUE(Eventually(bob, [&] {
    return Number(World(std::string("hold_answers ") + kFriendDetails + " on"), "held") >= 1;
  }));
  // Whatever bob has heard by now, his list and total include.
  const size_t heard = Count(bob, "event message ");
  std::map<std::string, ListedConversation> list = ListConversations(bob);
  if (heard > 0) {
    EXPECT_EQ(list.count("c2c_alice"), 1u) << "heard of the message, but its conversation is not listed";
    EXPECT_EQ(UnreadTotal(bob), 1);
  }

  // The next message bob hears is |text|, the last of |key|'s conversation
  // (|unread| unread), and his total is |total|.
  auto expect_heard_and_listed = [&](const std::string& text, const std::string& key, long unread, long total) {
    const Fields received = NextMessage(bob);
    ASSERT_EQ(Field(received, "e0.text"), text);
    list = ListConversations(bob);
    ASSERT_EQ(list.count(key), 1u) << key;
    EXPECT_EQ(list[key].unread, unread) << key;
    EXPECT_EQ(list[key].last, Field(received, "id")) << key;
    EXPECT_EQ(UnreadTotal(bob), total) << key;
  };
  World(std::string("hold_answers ") + kFriendDetails + " off");
  expect_heard_and_listed("first", "c2c_alice", 1, 1);
  // A group message: listed and counted as soon as it is heard.
  ASSERT_EQ(Field(SendAndWait(alice, "send group team text text=to-the-team"), "code"), "0");
  expect_heard_and_listed("to-the-team", "group_team", 1, 2);
}

// A new conversation waiting for its peer's details holds back its own
// messages only: a message of a conversation bob already has is heard
// meanwhile, listed and counted; the held one follows once the details
// come.
TEST_P(DeliveryOrderEndToEndTest, AConversationWaitingForItsPeersDetailsHoldsBackNoOtherConversation) {
  World("add_group team Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_EQ(Field(SendAndWait(alice, "send group team text text=hello"), "code"), "0");
  ASSERT_EQ(Field(NextMessage(bob), "e0.text"), "hello");

  const std::string hold = std::string("hold_answers ") + kFriendDetails;
  World(hold + " on");
  // Carol is new to bob: his client asks for her details, whose answer
  // waits.
  World("deliver_c2c carol bob text=from-carol");
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World(hold + " on"), "held") >= 1; }));
  ASSERT_EQ(Field(SendAndWait(alice, "send group team text text=meanwhile"), "code"), "0");
  const Fields meanwhile = NextMessage(bob);
  EXPECT_EQ(Field(meanwhile, "e0.text"), "meanwhile") << "held back by another conversation's details";
  EXPECT_GE(Number(World(hold + " on"), "held"), 1) << "the details were answered before";
  std::map<std::string, ListedConversation> list = ListConversations(bob);
  ASSERT_EQ(list.count("group_team"), 1u);
  EXPECT_EQ(list["group_team"].last, Field(meanwhile, "id"));
  EXPECT_EQ(list["group_team"].unread, 2);

  World(hold + " off");
  EXPECT_EQ(Field(NextMessage(bob), "e0.text"), "from-carol");
  list = ListConversations(bob);
  ASSERT_EQ(list.count("c2c_carol"), 1u);
  EXPECT_EQ(list["c2c_carol"].unread, 1);
  EXPECT_EQ(Count(bob, "event message "), 3u);
}

// An online-only message (typing, signalling) is in no synchronisation:
// it reaches the app while the login's synchronisation is still under way.
TEST_P(DeliveryOrderEndToEndTest, OnlineOnlyMessagesDoNotWaitForTheSynchronisation) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_EQ(bob->Logout(kLongWait), 0);

  const std::string hold = std::string("hold_answers ") + kSyncPage;
  World(hold + " on");
  const size_t finishes = Count(bob, "event sync_finish ");
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World(hold + " on"), "held") >= 1; }));
  ASSERT_EQ(Field(SendAndWait(alice, "send c2c bob text text=typing online=1"), "code"), "0");
  const Fields typing = NextMessage(bob);
  EXPECT_EQ(Field(typing, "e0.text"), "typing");
  EXPECT_EQ(Field(typing, "online"), "1");
  // Heard while the page is held: the synchronisation has not ended (nor
  // failed at its deadline).
  EXPECT_EQ(Count(bob, "event sync_finish "), finishes) << "heard only once the synchronisation ended";

  World(hold + " off");
  EXPECT_TRUE(bob->Expect("^event sync_finish code=0 ", kLongWait));
  EXPECT_EQ(Count(bob, "event message "), 1u);
}

TEST_P(DeliveryOrderEndToEndTest, TextsSentDuringTheLoginSynchronisationArriveInTheOrderSent) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_EQ(bob->Logout(kLongWait), 0);

  // The first text waits for bob on the service; bob logs in and his
  // synchronisation's first page is held back while the next two are sent
  // (each once the one before succeeded) and pushed to him.
  ASSERT_EQ(Field(SendAndWait(alice, "send c2c bob text text=one"), "code"), "0");
  World(std::string("hold_answers ") + kSyncPage + " on");
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(Eventually(bob, [&] {
    return Number(World(std::string("hold_answers ") + kSyncPage + " on"), "held") >= 1;
  }));
  size_t acked = 0;
  for (const char* text : {"two", "three"}) {
    ASSERT_EQ(Field(SendAndWait(alice, std::string("send c2c bob text text=") + text), "code"), "0");
    ++acked;
    ASSERT_TRUE(Eventually(bob, [&] { return Number(World("acked bob"), "count") >= static_cast<long>(acked); }));
  }
  World(std::string("hold_answers ") + kSyncPage + " off");

  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) texts.push_back(Field(NextMessage(bob), "e0.text"));
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(bob->Expect("^event sync_finish code=0 ", kLongWait));
  // Each once.
  EXPECT_EQ(StoredKeys(bob, "c2c", "alice").size(), 3u);
  EXPECT_EQ(Count(bob, "event message "), 3u);
}

TEST_P(DeliveryOrderEndToEndTest, GroupTextsSentWhileTheLoginFetchesTheGroupArriveInTheOrderSent) {
  const std::string group = "@TGS#order";
  const auto [alice, logged_in_bob] = LogInPair(group);
  // Named apart: the waits below take him into their lambdas.
  TestClientProcess* bob = logged_in_bob;
  const std::string send = "send group " + group + " text text=";

  // The first text waits for bob on the service. Bob logs in, and the
  // next two are pushed to him while his login still asks for his groups
  // (their messages then fetched), or fetches the group's missed messages.
  for (const char* held : {kJoinedGroups, kGroupFetch}) {
    SCOPED_TRACE(held);
    const std::string round = held == kJoinedGroups ? "list-" : "fetch-";
    ASSERT_EQ(bob->Logout(kLongWait), 0);
    const size_t heard_before = Count(bob, "event message ");
    ASSERT_EQ(Field(SendAndWait(alice, send + round + "one"), "code"), "0");
    World(std::string("hold_answers ") + held + " on");
    ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
    ASSERT_TRUE(Eventually(bob, [&] { return Number(World(std::string("hold_answers ") + held + " on"), "held") >= 1; }));
    const long acked = Number(World("acked bob"), "count");
    for (const std::string text : {"two", "three"}) {
      ASSERT_EQ(Field(SendAndWait(alice, send + round + text), "code"), "0");
    }
    ASSERT_TRUE(Eventually(bob, [&] { return Number(World("acked bob"), "count") >= acked + 2; }));
    World(std::string("hold_answers ") + held + " off");

    Strings texts;
    for (int i = 0; i < 3; ++i) texts.push_back(Field(NextMessage(bob), "e0.text"));
    EXPECT_EQ(texts, (Strings{round + "one", round + "two", round + "three"}));
    // Each once, stored and heard.
    ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "group", group).size() >= 3; }));
    EXPECT_EQ(Count(bob, "event message ") - heard_before, 3u);
  }
  const Strings stored = StoredKeys(bob, "group", group);
  EXPECT_EQ(stored.size(), 6u);
}

TEST_P(DeliveryOrderEndToEndTest, AGroupTextAfterALostOneArrivesAfterItOnceTheGapIsFetched) {
  const std::string group = "@TGS#gap";
  const auto [alice, logged_in_bob] = LogInPair(group);
  // Named apart: the waits below take him into their lambdas.
  TestClientProcess* bob = logged_in_bob;
  const std::string send = "send group " + group + " text text=";

  // The push of the first text is lost; the second shows the gap, whose
  // fetch waits while a third is pushed.
  World("push_faults drop=1");
  ASSERT_EQ(Field(SendAndWait(alice, send + "one"), "code"), "0");
  World("push_faults");
  World(std::string("hold_answers ") + kGroupFetch + " on");
  ASSERT_EQ(Field(SendAndWait(alice, send + "two"), "code"), "0");
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World(std::string("hold_answers ") + kGroupFetch + " on"), "held") >= 1; }));
  const long acked = Number(World("acked bob"), "count");
  ASSERT_EQ(Field(SendAndWait(alice, send + "three"), "code"), "0");
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World("acked bob"), "count") >= acked + 1; }));
  World(std::string("hold_answers ") + kGroupFetch + " off");

  Strings texts;
  for (int i = 0; i < 3; ++i) texts.push_back(Field(NextMessage(bob), "e0.text"));
  EXPECT_EQ(texts, (Strings{"one", "two", "three"}));
  ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "group", group).size() >= 3; }));
  EXPECT_EQ(StoredKeys(bob, "group", group).size(), 3u);
  EXPECT_EQ(Count(bob, "event message "), 3u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, DeliveryOrderEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
