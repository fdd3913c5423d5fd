// End to end revoke (see e2e_message_fixture.h): a C2C and a group message
// revoked by their sender reach the peer's client and the sender's other
// device as one revoke event each, the stored copies on both sides read
// back revoked through the lookup by message ID, and a revoke by someone
// who did not send the message is refused and changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kE2eRevokeGroup[] = "@TGS#revoke";

// The status of |id| in |client|'s store ("-" when the lookup finds none).
std::string StoredStatus(TestClientProcess* client, const std::string& id) {
  if (!client->Send("lookup " + id)) return "-";
  const std::optional<std::string> found = client->WaitFor("^(lookup_message |result lookup )", kLongWait);
  if (!found || found->rfind("lookup_message ", 0) != 0) return "-";
  const Fields fields = ParseFields(*found);
  client->WaitFor("^result lookup ", kLongWait);
  return fields.count("status") ? fields.at("status") : "-";
}

int RevokeEvents(TestClientProcess* client, const std::string& id) {
  int count = 0;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind("event revoked id=" + id + " ", 0) == 0) ++count;
  }
  return count;
}

class RevokeEndToEndTest : public MessageEndToEndTest {};

TEST_P(RevokeEndToEndTest, RevokesReachThePeerAndTheSendersOtherDeviceOnceAndOnlyTheSenderMayRevoke) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* tablet = StartClient("tablet-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(tablet, "alice");
  LogIn(bob, "bob");
  World(std::string("add_group ") + kE2eRevokeGroup + " Public alice bob");

  const Fields c2c = SendAndWait(alice, "send c2c bob text text=oops");
  ASSERT_EQ(c2c.at("code"), "0");
  const std::string id = c2c.at("id");
  ASSERT_EQ(NextMessage(bob).at("id"), id);

  // Bob did not send it: refused, and nothing changes on either side.
  ASSERT_TRUE(bob->Send("revoke " + id + " reason=mine"));
  EXPECT_EQ(ParseFields(bob->WaitFor("^result revoke ", kLongWait).value_or("")).at("code"), "20004");
  EXPECT_EQ(StoredStatus(bob, id), "2");

  ASSERT_TRUE(alice->Send("revoke " + id + " reason=typo"));
  EXPECT_EQ(ParseFields(alice->WaitFor("^result revoke ", kLongWait).value_or("")).at("code"), "0");
  for (TestClientProcess* client : {bob, tablet}) {
    const Fields event = ParseFields(client->WaitFor("^event revoked id=" + id + " ", kLongWait).value_or(""));
    EXPECT_EQ(event.count("revoker") ? event.at("revoker") : "<none>", "alice");
    EXPECT_EQ(event.count("reason") ? event.at("reason") : "<none>", "typo");
  }
  EXPECT_EQ(StoredStatus(bob, id), "6");
  EXPECT_EQ(StoredStatus(alice, id), "6");

  const Fields group = SendAndWait(alice, std::string("send group ") + kE2eRevokeGroup + " text text=oops-group");
  ASSERT_EQ(group.at("code"), "0");
  const std::string group_id = group.at("id");
  ASSERT_EQ(NextMessage(bob).at("id"), group_id);
  ASSERT_TRUE(alice->Send("revoke " + group_id));
  EXPECT_EQ(ParseFields(alice->WaitFor("^result revoke ", kLongWait).value_or("")).at("code"), "0");
  EXPECT_TRUE(bob->Expect("^event revoked id=" + group_id + " ", kLongWait));
  EXPECT_EQ(StoredStatus(bob, group_id), "6");
  EXPECT_EQ(StoredStatus(alice, group_id), "6");

  // One event per message where it was revoked by someone else; the phone
  // that revoked hears only its answers.
  for (TestClientProcess* client : {alice, tablet, bob}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(RevokeEvents(bob, id), 1);
  EXPECT_EQ(RevokeEvents(bob, group_id), 1);
  EXPECT_EQ(RevokeEvents(tablet, id), 1);
  EXPECT_EQ(RevokeEvents(alice, id), 0);
  EXPECT_EQ(RevokeEvents(alice, group_id), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, RevokeEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
