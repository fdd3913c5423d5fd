// End to end invitations that wait for approval (see e2e_message_fixture.h):
// alice's public group admits invited users only with approval. Bob, an
// ordinary member, invites carol: the invitation waits for alice, who is
// told, lists and accepts it, and carol joins. Alice invites dave: the
// invitation waits for dave, who is told, lists and refuses it, and stays
// out. Nobody lists an application that is not theirs.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

// The one application |client| lists (empty fields when it lists another
// number of them).
Fields OnlyApplication(TestClientProcess* client) {
  if (!client->Send("group_applications")) return {};
  const std::optional<std::string> item = client->WaitFor("^group_application ", kLongWait);
  const Fields result = ParseFields(client->WaitFor("^result group_applications ", kLongWait).value_or(""));
  EXPECT_EQ(Field(result, "count"), "1");
  return item ? ParseFields(*item) : Fields();
}

class GroupInvitationEndToEndTest : public MessageEndToEndTest {};

TEST_P(GroupInvitationEndToEndTest, InvitationsWaitForTheOwnerOrTheInviteeWhenTheGroupAsksForApproval) {
  ASSERT_TRUE(host_->AddUser("dave", "dave-sig"));
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  TestClientProcess* carol = StartClient("phone-c");
  TestClientProcess* dave = StartClient("phone-d");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  LogIn(carol, "carol");
  LogIn(dave, "dave");
  const Fields created = RunCommand(alice, "group_create Public team bob");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string group = created.at("group_id");
  ASSERT_TRUE(bob->Expect("^event group_member_enter group=" + group + " members=bob", kLongWait));
  // 2: invitations need approval.
  ASSERT_EQ(Field(RunCommand(alice, "group_invite_option " + group + " 2"), "code"), "0");

  // Bob's invitation waits for the owner (4: pending).
  EXPECT_EQ(Field(RunCommand(bob, "group_invite " + group + " carol"), "results"), "carol:4");
  const std::string received = "^event group_application_received type=";
  ASSERT_TRUE(alice->Expect(received + "3 group=" + group + " from=bob members=carol$", kLongWait));
  const Fields for_alice = OnlyApplication(alice);
  EXPECT_EQ(Field(for_alice, "from"), "bob");
  EXPECT_EQ(Field(for_alice, "to"), "carol");
  EXPECT_EQ(Field(for_alice, "type"), "3");
  EXPECT_EQ(Field(for_alice, "status"), "1");
  for (TestClientProcess* other : {bob, carol}) EXPECT_EQ(Field(RunCommand(other, "group_applications"), "count"), "0");
  ASSERT_EQ(Field(RunCommand(alice, "group_application_accept " + group + " bob"), "code"), "0");
  ASSERT_TRUE(carol->Expect("^event group_member_enter group=" + group + " members=carol", kLongWait));
  ASSERT_TRUE(alice->Expect("^event group_member_enter group=" + group + " members=carol", kLongWait));
  ASSERT_TRUE(Eventually(carol, [&] { return Field(RunCommand(carol, "group_list"), "count") == "1"; }));

  // The owner's invitation waits for the invitee.
  EXPECT_EQ(Field(RunCommand(alice, "group_invite " + group + " dave"), "results"), "dave:4");
  ASSERT_TRUE(dave->Expect(received + "2 group=" + group + " from=alice members=dave$", kLongWait));
  const Fields for_dave = OnlyApplication(dave);
  EXPECT_EQ(Field(for_dave, "from"), "alice");
  EXPECT_EQ(Field(for_dave, "to"), "dave");
  EXPECT_EQ(Field(for_dave, "type"), "2");
  // Alice lists only bob's invitation, now handled by her (3).
  EXPECT_EQ(Field(OnlyApplication(alice), "status"), "3");
  ASSERT_EQ(Field(RunCommand(dave, "group_application_refuse " + group + " alice"), "code"), "0");
  EXPECT_EQ(Field(OnlyApplication(dave), "status"), "3");
  EXPECT_EQ(Field(RunCommand(dave, "group_list"), "count"), "0");

  for (TestClientProcess* client : {alice, bob, carol, dave}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Count(alice, "event group_application_received "), 1u);
  EXPECT_EQ(Count(dave, "event group_application_received "), 1u);
  EXPECT_EQ(Count(bob, "event group_application_received "), 0u);
  EXPECT_EQ(Count(dave, "event group_member_enter "), 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupInvitationEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
