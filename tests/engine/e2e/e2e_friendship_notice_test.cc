// End to end relationship notices (see e2e_message_fixture.h), with the
// service's friendship notices on: each change of a user's own lists
// reaches that user's client once, and nobody else's; the lists the client
// reads back follow. Blacklist additions and removals; applications read,
// deleted, and ended by a response for both users; a friend's remark; a
// friend's own profile change; status and profile changes of followed
// users; receive options set on another of the user's devices.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

class FriendshipNoticeTest : public MessageEndToEndTest {
 protected:
  // A logged-in client printing its relationship events.
  TestClientProcess* Start(const std::string& user) {
    TestClientProcess* client = StartClient("phone-" + user);
    LogIn(client, user);
    EXPECT_EQ(Field(RunCommand(client, "friend_events"), "code"), "0");
    return client;
  }
};

TEST_P(FriendshipNoticeTest, BlacklistChangesReachTheirOwnerOnceAndTheListFollows) {
  World("friend_notices on");
  TestClientProcess* alice = Start("alice");
  TestClientProcess* bob = Start("bob");

  ASSERT_EQ(Field(RunCommand(alice, "blacklist_add bob"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event blacklist_added users=bob$", kLongWait));
  ASSERT_TRUE(alice->Send("blacklist"));
  ASSERT_TRUE(alice->Expect("^blacklisted user=bob$", kLongWait));
  EXPECT_EQ(Field(ParseFields(alice->WaitFor("^result blacklist ", kLongWait).value_or("")), "count"), "1");

  ASSERT_EQ(Field(RunCommand(alice, "blacklist_delete bob"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event blacklist_deleted users=bob$", kLongWait));
  EXPECT_EQ(Field(RunCommand(alice, "blacklist"), "count"), "0");

  ASSERT_TRUE(alice->Settle());
  ASSERT_TRUE(bob->Settle());
  EXPECT_EQ(Count(alice, "event blacklist_added "), 1u);
  EXPECT_EQ(Count(alice, "event blacklist_deleted "), 1u);
  EXPECT_EQ(Count(bob, "event blacklist_"), 0u);
}

TEST_P(FriendshipNoticeTest, ApplicationsAreReadDeletedAndEndedByAResponseForBothUsers) {
  World("friend_notices on");
  World("set_profile alice allow=AllowType_Type_NeedConfirm");
  TestClientProcess* alice = Start("alice");
  TestClientProcess* bob = Start("bob");
  TestClientProcess* carol = Start("carol");

  // Bob's application waits with alice; she reads her list, then deletes it.
  ASSERT_EQ(Field(RunCommand(bob, "friend_add alice hi"), "result_code"), "30539");
  ASSERT_TRUE(alice->Expect("^event applications_added users=bob:hi$", kLongWait));
  ASSERT_EQ(Field(RunCommand(alice, "applications_read"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event applications_read$", kLongWait));
  ASSERT_EQ(Field(RunCommand(alice, "application_delete bob"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event applications_deleted users=bob$", kLongWait));
  EXPECT_EQ(Field(RunCommand(alice, "applications"), "count"), "0");

  // Carol's application, accepted with an add back: both become friends
  // and the application ends on both sides.
  ASSERT_EQ(Field(RunCommand(carol, "friend_add alice hello"), "result_code"), "30539");
  ASSERT_TRUE(alice->Expect("^event applications_added users=carol:hello$", kLongWait));
  ASSERT_TRUE(carol->Send("applications"));
  ASSERT_TRUE(carol->Expect("^application user=alice type=2 ", kLongWait));
  ASSERT_TRUE(carol->Expect("^result applications code=0 count=1 ", kLongWait));
  ASSERT_EQ(Field(RunCommand(alice, "friend_respond carol add"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event applications_deleted users=carol$", kLongWait));
  ASSERT_TRUE(carol->Expect("^event applications_deleted users=alice$", kLongWait));
  ASSERT_TRUE(carol->Expect("^event friends_added users=alice$", kLongWait));
  EXPECT_EQ(Field(RunCommand(alice, "applications"), "count"), "0");
  EXPECT_EQ(Field(RunCommand(carol, "applications"), "count"), "0");

  for (TestClientProcess* client : {alice, bob, carol}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Count(alice, "event applications_read"), 1u);
  EXPECT_EQ(Count(alice, "event applications_deleted "), 2u);
  EXPECT_EQ(Count(carol, "event applications_deleted "), 1u);
  // Bob's own application stays sent out: alice's deletion was of her list.
  EXPECT_EQ(Count(bob, "event applications_"), 0u);
}

TEST_P(FriendshipNoticeTest, ARemarkAndAFriendsProfileChangeReachTheRightClients) {
  World("friend_notices on");
  World("make_friends alice bob");
  TestClientProcess* alice = Start("alice");
  TestClientProcess* bob = Start("bob");
  TestClientProcess* carol = Start("carol");

  // Alice's remark for bob is her own friend data: her client hears it and
  // her stored friend list has it.
  ASSERT_EQ(Field(RunCommand(alice, "friend_remark bob Bobby"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event friends_changed friends=bob:Bobby$", kLongWait));
  ASSERT_TRUE(alice->Send("friends"));
  const std::optional<std::string> listed = alice->WaitFor("^friend ", kLongWait);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(Field(ParseFields(*listed), "remark"), "Bobby");

  // Bob's new nickname reaches his own client and his friend alice, whose
  // stored record keeps her remark; carol, no friend of his, hears nothing.
  ASSERT_TRUE(bob->Send("set_self_nick Bob"));
  ASSERT_EQ(Field(ParseFields(bob->WaitFor("^result set_self_info ", kLongWait).value_or("")), "code"), "0");
  ASSERT_TRUE(bob->Expect("^event self_updated nick=Bob$", kLongWait));
  ASSERT_TRUE(alice->Expect("^event friends_changed friends=bob:Bobby$", kLongWait));
  alice->process().DiscardUnconsumed();
  ASSERT_TRUE(alice->Send("friends"));
  const std::optional<std::string> renamed = alice->WaitFor("^friend ", kLongWait);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(Field(ParseFields(*renamed), "nick"), "Bob");
  EXPECT_EQ(Field(ParseFields(*renamed), "remark"), "Bobby");

  for (TestClientProcess* client : {alice, bob, carol}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Count(alice, "event friends_changed "), 2u);
  EXPECT_EQ(Count(bob, "event self_updated "), 1u);
  EXPECT_EQ(Count(carol, "event friends_changed "), 0u);
}

TEST_P(FriendshipNoticeTest, StatusAndProfileChangesReachOnlyTheirSubscribers) {
  World("friend_notices on");
  TestClientProcess* alice = Start("alice");
  TestClientProcess* bob = Start("bob");
  TestClientProcess* carol = Start("carol");

  ASSERT_EQ(Field(RunCommand(alice, "status_subscribe bob"), "code"), "0");
  ASSERT_EQ(Field(RunCommand(bob, "custom_status busy"), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event statuses_changed statuses=bob:[0-9]+:busy$", kLongWait));

  // Carol's new nickname reaches alice, who follows her profile (not a
  // friend), with her stored profile read back.
  ASSERT_EQ(Field(RunCommand(alice, "profile_subscribe carol"), "code"), "0");
  ASSERT_TRUE(carol->Send("set_self_nick Caz"));
  ASSERT_EQ(Field(ParseFields(carol->WaitFor("^result set_self_info ", kLongWait).value_or("")), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event users_changed users=carol:Caz$", kLongWait));
  ASSERT_TRUE(alice->Send("users carol"));
  EXPECT_EQ(Field(ParseFields(alice->WaitFor("^user ", kLongWait).value_or("")), "nick"), "Caz");

  for (TestClientProcess* client : {alice, bob, carol}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Count(alice, "event statuses_changed "), 1u);
  EXPECT_EQ(Count(alice, "event users_changed "), 1u);
  for (TestClientProcess* other : {bob, carol}) {
    EXPECT_EQ(Count(other, "event statuses_changed "), 0u);
    EXPECT_EQ(Count(other, "event users_changed "), 0u);
  }
}

TEST_P(FriendshipNoticeTest, ReceiveOptionsSetOnOneDeviceReachTheUsersOtherDeviceOnly) {
  World("friend_notices on");
  TestClientProcess* phone = Start("alice");
  TestClientProcess* tablet = StartClient("tablet-alice");
  LogIn(tablet, "alice");
  ASSERT_EQ(Field(RunCommand(tablet, "friend_events"), "code"), "0");

  // 2: bob's messages are not received. The tablet's list, read from its
  // memory, follows the phone's change.
  ASSERT_EQ(Field(RunCommand(phone, "peer_receive_option bob 2"), "code"), "0");
  EXPECT_TRUE(Eventually(tablet, [&] {
    return Field(RunCommand(tablet, "peer_receive_options bob"), "options") == "bob:2";
  }));
  ASSERT_EQ(Field(RunCommand(phone, "all_receive_option 3 22 3600"), "code"), "0");
  ASSERT_TRUE(tablet->Expect("^event all_receive_option option=3 duration=3600$", kLongWait));

  for (TestClientProcess* client : {phone, tablet}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Count(tablet, "event all_receive_option "), 1u);
  EXPECT_EQ(Count(phone, "event all_receive_option "), 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, FriendshipNoticeTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
                         });

}  // namespace
}  // namespace e2e_message_test
