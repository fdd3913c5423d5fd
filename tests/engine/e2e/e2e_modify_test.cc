// End to end modification (see e2e_message_fixture.h): a C2C message
// changed by its sender reaches the peer's client and the sender's other
// device as one modified event each, with the new text stored; a change
// made from an older version answers the conflict with the server's
// version; and a modify notify that names another sender for a group
// message changes nothing on the receiving side.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kE2eModifyGroup[] = "@TGS#modify";

// The first text of |id| in |client|'s store ("-" when the lookup finds none).
std::string StoredText(TestClientProcess* client, const std::string& id) {
  if (!client->Send("lookup " + id)) return "-";
  const std::optional<std::string> found = client->WaitFor("^(lookup_message |result lookup )", kLongWait);
  if (!found || found->rfind("lookup_message ", 0) != 0) return "-";
  const Fields fields = ParseFields(*found);
  client->WaitFor("^result lookup ", kLongWait);
  return fields.count("e0.text") ? fields.at("e0.text") : "-";
}

int ModifiedEvents(TestClientProcess* client, const std::string& id) {
  int count = 0;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind("event modified id=" + id + " ", 0) == 0) ++count;
  }
  return count;
}

Fields Modify(TestClientProcess* client, const std::string& arguments) {
  if (!client->Send("modify " + arguments)) return {};
  return ParseFields(client->WaitFor("^result modify ", kLongWait).value_or(""));
}

class ModifyEndToEndTest : public MessageEndToEndTest {};

TEST_P(ModifyEndToEndTest, ModificationsReachThePeerOnceConflictsAnswerTheServersVersionAndForgedNoticesAreIgnored) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* tablet = StartClient("tablet-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(tablet, "alice");
  LogIn(bob, "bob");
  World(std::string("add_group ") + kE2eModifyGroup + " Public alice bob");

  const Fields c2c = SendAndWait(alice, "send c2c bob text text=first");
  ASSERT_EQ(c2c.at("code"), "0");
  const std::string id = c2c.at("id");
  ASSERT_EQ(NextMessage(bob).at("id"), id);
  // Alice's other device holds the message once it has read the
  // conversation's page from the cloud: the page is answered while its
  // messages are still on their way into the store.
  ASSERT_TRUE(tablet->Send("history c2c bob count=5"));
  const std::string page = tablet->WaitFor("^result history ", kLongWait).value_or("");
  ASSERT_EQ(ParseFields(page).at("code"), "0") << page;
  ASSERT_TRUE(Eventually(tablet, [&] { return StoredText(tablet, id) == "first"; })) << page;

  const Fields edited = Modify(alice, id + " text=edited");
  ASSERT_EQ(edited.count("code") ? edited.at("code") : "<none>", "0");
  EXPECT_EQ(edited.at("e0.text"), "edited");
  EXPECT_EQ(edited.at("version"), "1");
  for (TestClientProcess* client : {bob, tablet}) {
    const Fields event = ParseFields(client->WaitFor("^event modified id=" + id + " ", kLongWait).value_or(""));
    EXPECT_EQ(event.count("e0.text") ? event.at("e0.text") : "<none>", "edited");
    EXPECT_EQ(StoredText(client, id), "edited");
  }

  // Made from the first version, which the server no longer holds: the
  // answer is the conflict with the server's version, and that version
  // stays stored.
  const Fields stale = Modify(alice, id + " text=stale version=0");
  EXPECT_EQ(stale.count("code") ? stale.at("code") : "<none>", "8006");
  EXPECT_EQ(stale.at("e0.text"), "edited");
  EXPECT_EQ(stale.at("version"), "1");
  EXPECT_EQ(StoredText(alice, id), "edited");

  // A notice that names carol as the sender of alice's group message is
  // not applied; alice's own change is.
  const Fields group = SendAndWait(alice, std::string("send group ") + kE2eModifyGroup + " text text=group-first");
  ASSERT_EQ(group.at("code"), "0");
  const std::string group_id = group.at("id");
  const Fields received = NextMessage(bob);
  ASSERT_EQ(received.at("id"), group_id);
  World("forge_modify bob " + std::string(kE2eModifyGroup) + " " + received.at("seq") + " " + received.at("random") + " " +
        received.at("client_time") + " carol text=forged");
  ASSERT_EQ(Modify(alice, group_id + " text=group-edited").at("code"), "0");
  EXPECT_TRUE(bob->Expect("^event modified id=" + group_id + " ", kLongWait));

  for (TestClientProcess* client : {alice, tablet, bob}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(StoredText(bob, group_id), "group-edited");
  EXPECT_EQ(ModifiedEvents(bob, id), 1);
  EXPECT_EQ(ModifiedEvents(tablet, id), 1);
  EXPECT_EQ(ModifiedEvents(bob, group_id), 1);
  // The phone that changed the message hears its answers; the conflict's
  // version is reported to it as a change made elsewhere.
  EXPECT_EQ(ModifiedEvents(alice, id), 1);
  EXPECT_EQ(ModifiedEvents(alice, group_id), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ModifyEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
