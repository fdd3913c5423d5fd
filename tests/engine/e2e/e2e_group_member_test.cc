// End to end group members (see e2e_message_fixture.h): alice creates a
// group with bob and carol; carol sets her name card and bob sees it in the
// member list; bob may not mute carol until alice makes him an
// administrator.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

class GroupMemberEndToEndTest : public MessageEndToEndTest {};

TEST_P(GroupMemberEndToEndTest, MembersSeeNameCardsAndAnAdministratorMayMute) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  const Fields created = RunCommand(alice, "group_create Public team bob carol");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string group_id = created.at("group_id");

  TestClientProcess* carol = StartClient("phone-c");
  LogIn(carol, "carol");
  EXPECT_EQ(Field(RunCommand(carol, "group_member_set " + group_id + " carol name_card=Caro"), "code"), "0");

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_TRUE(bob->Send("group_members " + group_id));
  bool carol_listed = false;
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> line = bob->WaitFor("^group_member ", kLongWait);
    ASSERT_TRUE(line.has_value());
    const Fields member = ParseFields(*line);
    if (Field(member, "id") == "carol") {
      carol_listed = true;
      EXPECT_EQ(Field(member, "name_card"), "Caro");
      EXPECT_EQ(Field(member, "role"), "200");
    }
    if (Field(member, "id") == "alice") { EXPECT_EQ(Field(member, "role"), "400"); }
  }
  EXPECT_TRUE(carol_listed);
  EXPECT_EQ(Field(ParseFields(bob->WaitFor("^result group_members ", kLongWait).value_or("")), "count"), "3");

  // A common member may not mute; an administrator may.
  EXPECT_EQ(Field(RunCommand(bob, "group_member_set " + group_id + " carol shutup=60"), "code"), "10004");
  EXPECT_EQ(Field(RunCommand(alice, "group_member_set " + group_id + " bob role=300"), "code"), "0");
  EXPECT_EQ(Field(RunCommand(bob, "group_member_set " + group_id + " carol shutup=60"), "code"), "0");
  // But not the owner.
  EXPECT_EQ(Field(RunCommand(bob, "group_member_set " + group_id + " alice shutup=60"), "code"), "10004");
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupMemberEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
