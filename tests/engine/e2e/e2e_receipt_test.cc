// End to end read receipts (see e2e_message_fixture.h): bob reads alice's
// C2C and group messages that asked for receipts; alice's client hears one
// receipt event for each and keeps the peer's read state and the group
// counts with her stored messages, and her read members list names who
// has and has not read the group message.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kE2eReceiptGroup[] = "@TGS#receipt";

int E2eReceiptEvents(TestClientProcess* client, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

Fields Stored(TestClientProcess* client, const std::string& id) {
  if (!client->Send("stored_receipt " + id)) return {};
  return ParseFields(client->WaitFor("^(stored_receipt |result stored_receipt )", kLongWait).value_or(""));
}

Fields ReadMembers(TestClientProcess* client, const std::string& id, int filter) {
  if (!client->Send("read_members " + id + " filter=" + std::to_string(filter))) return {};
  return ParseFields(client->WaitFor("^result read_members ", kLongWait).value_or(""));
}

class ReceiptEndToEndTest : public MessageEndToEndTest {};

TEST_P(ReceiptEndToEndTest, ReceiptsOfMessagesThatAskedReachTheSenderOnceAndAreKept) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  World(std::string("add_group ") + kE2eReceiptGroup + " Public alice bob carol");

  const Fields c2c = SendAndWait(alice, "send c2c bob text text=read-me receipt=1");
  ASSERT_EQ(c2c.at("code"), "0");
  const std::string id = c2c.at("id");
  const Fields group = SendAndWait(alice, std::string("send group ") + kE2eReceiptGroup + " text text=read-us receipt=1");
  ASSERT_EQ(group.at("code"), "0");
  const std::string group_id = group.at("id");
  // Two conversations: either may reach Bob first (a C2C push waits for
  // the login's C2C synchronisation, a group push does not).
  const std::set<std::string> arrived = {NextMessage(bob).at("id"), NextMessage(bob).at("id")};
  ASSERT_EQ(arrived, (std::set<std::string>{id, group_id}));

  // Bob reads both (twice: the second asks for nothing new).
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(bob->Send("receipts " + id + " " + group_id));
    EXPECT_EQ(ParseFields(bob->WaitFor("^result receipts ", kLongWait).value_or("")).at("code"), "0");
  }
  const Fields c2c_event = ParseFields(alice->WaitFor("^event c2c_receipt id=" + id + " ", kLongWait).value_or(""));
  EXPECT_EQ(c2c_event.count("user") ? c2c_event.at("user") : "<none>", "bob");
  EXPECT_EQ(c2c_event.count("peer_read") ? c2c_event.at("peer_read") : "<none>", "1");
  const Fields group_event =
      ParseFields(alice->WaitFor("^event group_receipt id=" + group_id + " ", kLongWait).value_or(""));
  EXPECT_EQ(group_event.count("read") ? group_event.at("read") : "<none>", "1");
  EXPECT_EQ(group_event.count("unread") ? group_event.at("unread") : "<none>", "1");

  const Fields stored_c2c = Stored(alice, id);
  EXPECT_EQ(stored_c2c.count("peer_read") ? stored_c2c.at("peer_read") : "<none>", "1");
  const Fields stored_group = Stored(alice, group_id);
  EXPECT_EQ(stored_group.count("read") ? stored_group.at("read") : "<none>", "1");
  EXPECT_EQ(stored_group.count("unread") ? stored_group.at("unread") : "<none>", "1");
  // Bob's copy of the C2C message remembers that its receipt went out.
  EXPECT_TRUE(Eventually(bob, [&] {
    const Fields sent = Stored(bob, id);
    return sent.count("sent") && sent.at("sent") == "1";
  }));
  EXPECT_EQ(World(std::string("receipt_counts ") + kE2eReceiptGroup + " " + group.at("seq")), "receipt_counts read=1 unread=1");

  EXPECT_EQ(ReadMembers(alice, group_id, 0).at("read"), "bob");
  EXPECT_EQ(ReadMembers(alice, group_id, 1).at("unread"), "carol");
  // Bob did not send it: his client refuses before asking anyone.
  EXPECT_EQ(ReadMembers(bob, group_id, 0).at("code"), "6017");

  for (TestClientProcess* client : {alice, bob}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(E2eReceiptEvents(alice, "event c2c_receipt id=" + id + " "), 1);
  EXPECT_EQ(E2eReceiptEvents(alice, "event group_receipt id=" + group_id + " "), 1);
  EXPECT_EQ(E2eReceiptEvents(bob, "event c2c_receipt "), 0);
  EXPECT_EQ(E2eReceiptEvents(bob, "event group_receipt "), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ReceiptEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
