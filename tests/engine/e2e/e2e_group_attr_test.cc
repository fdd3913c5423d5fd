// End to end group applications, attributes and counters (see
// e2e_message_fixture.h): alice's public group takes members only by her
// approval; bob applies, alice sees and accepts his application, and bob
// then finds the group among his joined groups; the attribute and the
// counter alice sets reach bob once each.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

Fields NextEvent(TestClientProcess* client, const std::string& name) {
  const std::optional<std::string> line = client->WaitFor("^event " + name + " ", kLongWait);
  return line ? ParseFields(*line) : Fields();
}

class GroupAttributeEndToEndTest : public MessageEndToEndTest {};

TEST_P(GroupAttributeEndToEndTest, AnApprovedApplicantHearsTheGroupsAttributeAndCounterChangesOnce) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  const Fields created = RunCommand(alice, "group_create Public team");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string group_id = created.at("group_id");

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  EXPECT_EQ(Field(RunCommand(bob, "group_join " + group_id), "joined"), "0");

  ASSERT_TRUE(alice->Send("group_applications"));
  const std::optional<std::string> application = alice->WaitFor("^group_application ", kLongWait);
  ASSERT_TRUE(application.has_value());
  EXPECT_EQ(Field(ParseFields(*application), "group"), group_id);
  EXPECT_EQ(Field(ParseFields(*application), "from"), "bob");
  EXPECT_EQ(Field(ParseFields(*application), "status"), "1");
  EXPECT_EQ(Field(ParseFields(alice->WaitFor("^result group_applications ", kLongWait).value_or("")), "count"), "1");
  ASSERT_EQ(Field(RunCommand(alice, "group_application_accept " + group_id + " bob"), "code"), "0");

  // bob's next session finds the group among his joined groups.
  ASSERT_TRUE(bob->Quit(kLongWait));
  Restart(bob, "phone-b", "bob");
  ASSERT_TRUE(bob->Send("group_list"));
  const std::optional<std::string> listed = bob->WaitFor("^joined_group ", kLongWait);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(Field(ParseFields(*listed), "id"), group_id);

  // Each change reaches bob once: the next event of a kind is the next
  // change, never a repeat of the last.
  ASSERT_EQ(Field(RunCommand(alice, "group_attr_set " + group_id + " color red"), "code"), "0");
  Fields attributes = NextEvent(bob, "group_attributes_changed");
  EXPECT_EQ(Field(attributes, "group"), group_id);
  EXPECT_EQ(Field(attributes, "attributes"), "color:red");
  EXPECT_EQ(Field(attributes, "updated"), "color");
  ASSERT_EQ(Field(RunCommand(alice, "group_counter_set " + group_id + " likes 5"), "code"), "0");
  Fields counters = NextEvent(bob, "group_counter_changed");
  EXPECT_EQ(Field(counters, "group"), group_id);
  EXPECT_EQ(Field(counters, "counters"), "likes:5");

  ASSERT_EQ(Field(RunCommand(alice, "group_attr_set " + group_id + " color blue"), "code"), "0");
  EXPECT_EQ(Field(NextEvent(bob, "group_attributes_changed"), "attributes"), "color:blue");
  ASSERT_EQ(Field(RunCommand(alice, "group_counter_set " + group_id + " likes 6"), "code"), "0");
  EXPECT_EQ(Field(NextEvent(bob, "group_counter_changed"), "counters"), "likes:6");
  // bob reads what he was told without asking the server again for the
  // attributes (his cache followed the notices) and sees the counter.
  EXPECT_EQ(Field(RunCommand(bob, "group_attr_get " + group_id), "attributes"), "color:blue");
  EXPECT_EQ(Field(RunCommand(bob, "group_counter_get " + group_id), "counters"), "likes:6");
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupAttributeEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
