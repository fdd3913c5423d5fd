// End to end community topics (see e2e_message_fixture.h): alice creates a
// community with bob in it and a topic in it; bob lists the topic, receives
// alice's message in it and hears the topic change once; bob may not create
// topics; alice renames the topic and reads the new name back.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

Fields RunTopicCommand(TestClientProcess* client, const std::string& command) {
  if (!client->Send(command)) return {};
  const std::string name = command.substr(0, command.find(' '));
  const std::optional<std::string> line = client->WaitFor("^result " + name + " ", kLongWait);
  return line ? ParseFields(*line) : Fields();
}

class TopicEndToEndTest : public MessageEndToEndTest {};

TEST_P(TopicEndToEndTest, ATopicOfACommunityCarriesMessagesAndChanges) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  const Fields community = RunTopicCommand(alice, "group_create Community club bob");
  ASSERT_EQ(Field(community, "code"), "0");
  const std::string community_id = community.at("group_id");
  const Fields created = RunTopicCommand(alice, "topic_create " + community_id + " general");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string topic_id = created.at("topic_id");
  ASSERT_EQ(topic_id.rfind(community_id + "@TOPIC#_", 0), 0u) << topic_id;

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_TRUE(bob->Send("topic_list " + community_id));
  const std::optional<std::string> listed = bob->WaitFor("^topic ", kLongWait);
  ASSERT_TRUE(listed.has_value());
  const Fields topic = ParseFields(*listed);
  EXPECT_EQ(Field(topic, "id"), topic_id);
  EXPECT_EQ(Field(topic, "name"), "general");
  EXPECT_EQ(Field(topic, "code"), "0");
  EXPECT_EQ(Field(ParseFields(bob->WaitFor("^result topic_list ", kLongWait).value_or("")), "count"), "1");
  // A member is not the owner.
  EXPECT_EQ(Field(RunTopicCommand(bob, "topic_create " + community_id + " mine"), "code"), "10004");

  const Fields sent = SendAndWait(alice, "send group " + topic_id + " text text=hello");
  ASSERT_EQ(Field(sent, "code"), "0");
  EXPECT_EQ(Field(NextMessage(bob), "id"), sent.at("id"));
  // The topic's conversation changed: bob hears the topic once, with the
  // message unread.
  const std::optional<std::string> changed = bob->WaitFor("^event topic_changed ", kLongWait);
  ASSERT_TRUE(changed.has_value());
  const Fields change = ParseFields(*changed);
  EXPECT_EQ(Field(change, "community"), community_id);
  EXPECT_EQ(Field(change, "topic"), topic_id);
  EXPECT_EQ(Field(change, "unread"), "1");
  ASSERT_TRUE(bob->Send("topic_list " + community_id + " " + topic_id));
  const Fields again = ParseFields(bob->WaitFor("^topic ", kLongWait).value_or(""));
  EXPECT_EQ(Field(again, "unread"), "1");
  EXPECT_EQ(Field(again, "last"), "1");
  ASSERT_TRUE(bob->WaitFor("^result topic_list ", kLongWait).has_value());
  // Heard once: the list answered it and made no further change.
  ASSERT_TRUE(bob->Settle());
  size_t heard = 0;
  for (const std::string& line : bob->process().lines()) heard += line.rfind("event topic_changed ", 0) == 0;
  EXPECT_EQ(heard, 1u);

  EXPECT_EQ(Field(RunTopicCommand(alice, "topic_rename " + topic_id + " news"), "code"), "0");
  ASSERT_TRUE(alice->Send("topic_list " + community_id + " " + topic_id));
  EXPECT_EQ(Field(ParseFields(alice->WaitFor("^topic ", kLongWait).value_or("")), "name"), "news");
}

INSTANTIATE_TEST_SUITE_P(Hosts, TopicEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
