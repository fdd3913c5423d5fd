// End to end (see e2e_message_fixture.h): what an app finds after its user
// was away. Bob's client is killed; alice writes to him and to their group,
// takes one message of each back and changes another. Bob's client starts
// again over its home folder and logs in: each conversation's page shows
// every message once, from alice, in the order sent, the revoked ones
// revoked, the changed ones in their new form (the C2C ones all held on the
// device); each conversation counts what was sent as unread (a revoked
// message stays counted) with the newest message as its last. Then bob is
// killed in the middle of catching up on a second batch and starts again:
// still each message once, and no count doubled or left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kAwayGroup[] = "@TGS#away";

// The conversation's newest page as an app opens it (from the cloud where
// the device holds less), oldest first.
std::vector<Fields> Page(TestClientProcess* client, const std::string& type, const std::string& peer) {
  std::vector<Fields> page;
  if (!client->Send("history " + type + " " + peer + " count=20")) return page;
  while (true) {
    const std::optional<std::string> line = client->WaitFor("^(history_message |result history )", kLongWait);
    if (!line || line->rfind("result ", 0) == 0) break;
    page.insert(page.begin(), ParseFields(*line));
  }
  return page;
}

// What alice sent, in order: the result fields and the text bob should see
// ("" for a revoked message).
struct Sent {
  Fields result;
  std::string text;
};

class AwayTest : public MessageEndToEndTest {
 protected:
  Sent Send(TestClientProcess* alice, const std::string& to, const std::string& text) {
    const Fields result = SendAndWait(alice, "send " + to + " text text=" + text);
    EXPECT_EQ(Field(result, "code"), "0") << to << " " << text;
    return Sent{result, text};
  }

  // What bob's app shows of one conversation against what alice sent to it;
  // a C2C conversation is held on the device whole.
  void ExpectShownOnceInOrder(TestClientProcess* bob, const std::string& type, const std::string& peer,
                              const std::vector<Sent>& sent) {
    SCOPED_TRACE(type + " " + peer);
    Strings expected;
    for (const Sent& one : sent) {
      expected.push_back("alice:" + Field(one.result, "seq") + ":" + Field(one.result, "random"));
    }
    if (type == "c2c") {
      Strings stored;
      EXPECT_TRUE(Eventually(bob, [&] { return (stored = StoredKeys(bob, type, peer)).size() >= sent.size(); }));
      EXPECT_EQ(stored, expected);
    }
    const std::vector<Fields> page = Page(bob, type, peer);
    Strings shown;
    for (const Fields& message : page) {
      shown.push_back(Field(message, "sender") + ":" + Field(message, "seq") + ":" + Field(message, "random"));
    }
    ASSERT_EQ(shown, expected);
    for (size_t i = 0; i < sent.size(); ++i) {
      if (sent[i].text.empty()) {
        EXPECT_EQ(Field(page[i], "status"), "6") << shown[i] << " is not shown revoked";
      } else {
        EXPECT_EQ(Field(page[i], "status"), "2") << shown[i];
        EXPECT_EQ(Field(page[i], "e0.text"), sent[i].text) << shown[i];
      }
    }
  }

  // Bob's unread count and last message of each conversation.
  void ExpectListed(TestClientProcess* bob, long c2c_unread, const std::string& c2c_last, long group_unread,
                    const std::string& group_last) {
    std::map<std::string, ListedConversation> list;
    const std::string group_key = std::string("group_") + kAwayGroup;
    EXPECT_TRUE(Eventually(bob, [&] {
      list = ListConversations(bob);
      return list["c2c_alice"].unread == c2c_unread && list[group_key].unread == group_unread &&
             list["c2c_alice"].last == c2c_last && list[group_key].last == group_last;
    })) << "c2c_alice unread=" << list["c2c_alice"].unread << " last=" << list["c2c_alice"].last
        << "; group unread=" << list[group_key].unread << " last=" << list[group_key].last;
  }
};

TEST_P(AwayTest, AfterBeingAwayAndKilledDuringTheCatchUpEachMessageIsHeldOnceAsItNowStands) {
  World(std::string("add_group ") + kAwayGroup + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  bob->Kill();

  const std::string group = std::string("group ") + kAwayGroup;
  std::vector<Sent> c2c;
  std::vector<Sent> in_group;
  for (const char* text : {"one", "two", "three", "four"}) c2c.push_back(Send(alice, "c2c bob", text));
  for (const char* text : {"g-one", "g-two", "g-three"}) in_group.push_back(Send(alice, group, text));
  for (Sent* taken_back : {&c2c[1], &in_group[1]}) {
    EXPECT_EQ(Field(RunCommand(alice, "revoke " + Field(taken_back->result, "id")), "code"), "0");
    taken_back->text.clear();
  }
  for (Sent* changed : {&c2c[2], &in_group[2]}) {
    changed->text += "-edited";
    EXPECT_EQ(Field(RunCommand(alice, "modify " + Field(changed->result, "id") + " text=" + changed->text), "code"),
              "0");
  }

  Restart(bob, "phone-b", "bob");
  ExpectShownOnceInOrder(bob, "c2c", "alice", c2c);
  ExpectShownOnceInOrder(bob, "group", kAwayGroup, in_group);
  ExpectListed(bob, 4, Field(c2c.back().result, "id"), 3, Field(in_group.back().result, "id"));

  // A second batch, caught up on one message a page; bob is killed once the
  // first of it is in.
  bob->Kill();
  for (const char* text : {"five", "six", "seven"}) c2c.push_back(Send(alice, "c2c bob", text));
  for (const char* text : {"g-four", "g-five"}) in_group.push_back(Send(alice, group, text));
  World("sync_page 1");
  ASSERT_TRUE(bob->Start());
  ASSERT_TRUE(bob->Init(host_->endpoint(), "phone-b"));
  ASSERT_TRUE(bob->Expect("^event connect_success$", kLongWait));
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(bob->Expect("^event message ", kLongWait));
  bob->Kill();

  Restart(bob, "phone-b", "bob");
  ExpectShownOnceInOrder(bob, "c2c", "alice", c2c);
  ExpectShownOnceInOrder(bob, "group", kAwayGroup, in_group);
  ExpectListed(bob, 7, Field(c2c.back().result, "id"), 5, Field(in_group.back().result, "id"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, AwayTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
                         });

}  // namespace
}  // namespace e2e_message_test
