// End to end extensions and reactions (see e2e_message_fixture.h): bob's
// reaction and extension on a message alice sent him reach alice's client as
// one event each, naming that message, and read back the same on both
// sides; a reaction and an extension on a group message reach the other
// member.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kExtensibleGroup[] = "@TGS#msgext";

int Events(TestClientProcess* client, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

Fields Result(TestClientProcess* client, const std::string& command, const std::string& name) {
  if (!client->Send(command)) return {};
  return ParseFields(client->WaitFor("^result " + name + " ", kLongWait).value_or(""));
}

class MessageExtensionEndToEndTest : public MessageEndToEndTest {};

TEST_P(MessageExtensionEndToEndTest, BobsReactionAndExtensionReachAliceOnceWithTheirMessage) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  World(std::string("add_group ") + kExtensibleGroup + " Public alice bob");

  const Fields sent = SendAndWait(alice, "send c2c bob text text=hello extensible=1");
  ASSERT_EQ(sent.at("code"), "0");
  const std::string id = sent.at("id");
  ASSERT_EQ(NextMessage(bob).at("id"), id);

  EXPECT_EQ(Result(bob, "react_add " + id + " like", "react_add").at("code"), "0");
  const Fields reaction =
      ParseFields(alice->WaitFor("^event reactions_changed id=" + id + " ", kLongWait).value_or(""));
  EXPECT_EQ(reaction.count("reactions") ? reaction.at("reactions") : "<none>", "like:1:bob;");

  const Fields set = Result(bob, "ext_set " + id + " color=red", "ext_set");
  EXPECT_EQ(set.at("code"), "0");
  EXPECT_EQ(set.count("results") ? set.at("results") : "<none>", "0:color=red@1");
  const Fields extension =
      ParseFields(alice->WaitFor("^event extensions_changed id=" + id + " ", kLongWait).value_or(""));
  EXPECT_EQ(extension.count("items") ? extension.at("items") : "<none>", "color=red");

  // Both sides read the same from the server.
  for (TestClientProcess* client : {alice, bob}) {
    const Fields got = Result(client, "ext_get " + id, "ext_get");
    EXPECT_EQ(got.count("items") ? got.at("items") : "<none>", "color=red");
    const Fields reactions = Result(client, "react_get " + id, "react_get");
    EXPECT_EQ(reactions.count("reactions") ? reactions.at("reactions") : "<none>", "like:1:bob;");
  }

  const Fields group =
      SendAndWait(alice, std::string("send group ") + kExtensibleGroup + " text text=hi-all extensible=1");
  ASSERT_EQ(group.at("code"), "0");
  const std::string group_id = group.at("id");
  ASSERT_EQ(NextMessage(bob).at("id"), group_id);
  EXPECT_EQ(Result(bob, "react_add " + group_id + " wave", "react_add").at("code"), "0");
  EXPECT_TRUE(alice->Expect("^event reactions_changed id=" + group_id + " reactions=wave:1:bob;", kLongWait));
  EXPECT_EQ(Result(bob, "ext_set " + group_id + " topic=news", "ext_set").at("code"), "0");
  EXPECT_TRUE(alice->Expect("^event extensions_changed id=" + group_id + " items=topic=news", kLongWait));

  // One event each at alice; bob, who made the changes, hears none.
  for (TestClientProcess* client : {alice, bob}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Events(alice, "event reactions_changed id=" + id + " "), 1);
  EXPECT_EQ(Events(alice, "event extensions_changed id=" + id + " "), 1);
  EXPECT_EQ(Events(alice, "event reactions_changed id=" + group_id + " "), 1);
  EXPECT_EQ(Events(alice, "event extensions_changed id=" + group_id + " "), 1);
  EXPECT_EQ(Events(bob, "event reactions_changed"), 0);
  EXPECT_EQ(Events(bob, "event extensions_changed"), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, MessageExtensionEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
