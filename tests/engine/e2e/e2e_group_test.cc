// End to end groups (see e2e_message_fixture.h): alice creates a group and
// invites bob; bob, logging in afterwards, finds it in his joined-group list
// and receives alice's message in it; only alice may dismiss it, and then it
// leaves her joined groups.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

// Runs a group command and returns the fields of its result line.
Fields RunGroupCommand(TestClientProcess* client, const std::string& command) {
  if (!client->Send(command)) return {};
  const std::string name = command.substr(0, command.find(' '));
  const std::optional<std::string> line = client->WaitFor("^result " + name + " ", kLongWait);
  return line ? ParseFields(*line) : Fields();
}

class GroupEndToEndTest : public MessageEndToEndTest {};

TEST_P(GroupEndToEndTest, AGroupCreatedAndJoinedByInvitationCarriesMessagesUntilItIsDismissed) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  const Fields created = RunGroupCommand(alice, "group_create Public team");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string group_id = created.at("group_id");
  ASSERT_FALSE(group_id.empty());
  const Fields invited = RunGroupCommand(alice, "group_invite " + group_id + " bob");
  ASSERT_EQ(Field(invited, "code"), "0");
  EXPECT_EQ(Field(invited, "results"), "bob:2");  // added (1 would be a failure)

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_TRUE(bob->Send("group_list"));
  const std::optional<std::string> listed = bob->WaitFor("^joined_group ", kLongWait);
  ASSERT_TRUE(listed.has_value());
  const Fields group = ParseFields(*listed);
  EXPECT_EQ(Field(group, "id"), group_id);
  EXPECT_EQ(Field(group, "name"), "team");
  EXPECT_EQ(Field(group, "type"), "Public");
  EXPECT_EQ(Field(ParseFields(bob->WaitFor("^result group_list ", kLongWait).value_or("")), "count"), "1");

  const Fields sent = SendAndWait(alice, "send group " + group_id + " text text=hello");
  ASSERT_EQ(sent.at("code"), "0");
  EXPECT_EQ(NextMessage(bob).at("id"), sent.at("id"));

  // Only the owner dismisses the group.
  EXPECT_EQ(Field(RunGroupCommand(bob, "group_dismiss " + group_id), "code"), "10004");
  EXPECT_EQ(Field(RunGroupCommand(alice, "group_list"), "count"), "1");
  EXPECT_EQ(Field(RunGroupCommand(alice, "group_dismiss " + group_id), "code"), "0");
  // Gone from alice's joined groups.
  EXPECT_EQ(Field(RunGroupCommand(alice, "group_list"), "count"), "0");
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
