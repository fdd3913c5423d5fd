// End to end (see e2e_message_fixture.h): a group member away while others
// write, after a logout, finds the messages it missed once it is logged in
// again: the login's synchronisation fetches them, each once, with its
// sender, without the member opening the group's history. The same after a
// SIGKILL right after the member showed the last message it got: what it
// showed is on disk, and the restart's login fetches the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kGroup[] = "@TGS#away";
// Within what a login fetches of one group (the newest 20 by default).
constexpr int kMissed = 15;

class GroupCatchUpEndToEndTest : public MessageEndToEndTest {};

TEST_P(GroupCatchUpEndToEndTest, GroupMessagesMissedWhileLoggedOutArriveAtTheNextLogin) {
  World(std::string("add_group ") + kGroup + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  const std::string send = std::string("send group ") + kGroup + " text text=";

  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "logged out");
    const std::string round = killed ? "k" : "l";
    // Bob holds the group's conversation with its latest message first.
    const Fields before = SendAndWait(alice, send + round + "-before");
    ASSERT_EQ(Field(before, "code"), "0");
    ASSERT_TRUE(Eventually(bob, [&] {
      const Strings held = StoredKeys(bob, "group", kGroup);
      return std::find(held.begin(), held.end(), "alice:" + before.at("seq") + ":" + before.at("random")) !=
             held.end();
    }));
    if (killed) {
      bob->Kill();
    } else {
      ASSERT_EQ(bob->Logout(kLongWait), 0);
    }

    Strings commands;
    for (int i = 0; i < kMissed; ++i) commands.push_back(send + round + "-away" + std::to_string(i));
    std::set<std::string> missed;
    for (const Fields& r : SendAll(alice, commands)) {
      ASSERT_EQ(Field(r, "code"), "0");
      missed.insert("alice:" + r.at("seq") + ":" + r.at("random"));
    }
    ASSERT_EQ(missed.size(), static_cast<size_t>(kMissed));

    if (killed) {
      Restart(bob, "phone-b", "bob");
    } else {
      LogIn(bob, "bob");
    }
    size_t found = 0;
    ASSERT_TRUE(Eventually(bob, [&] {
      const Strings held = StoredKeys(bob, "group", kGroup);
      found = static_cast<size_t>(std::count_if(missed.begin(), missed.end(), [&](const std::string& key) {
        return std::find(held.begin(), held.end(), key) != held.end();
      }));
      return found == missed.size();
    })) << "the login fetched " << found << " of the " << missed.size() << " missed messages";
    const Strings held = StoredKeys(bob, "group", kGroup);
    std::multiset<std::string> counts(held.begin(), held.end());
    for (const std::string& key : held) {
      EXPECT_EQ(counts.count(key), 1u) << key;
      EXPECT_EQ(key.substr(0, key.find(':')), "alice") << key;
    }
    // Reported to the app once each, with the sender.
    std::multiset<std::string> reported;
    for (const std::string& line : bob->process().lines()) {
      if (line.rfind("event message ", 0) != 0) continue;
      const Fields f = ParseFields(line);
      reported.insert(Field(f, "sender") + ":" + Field(f, "seq") + ":" + Field(f, "random"));
    }
    for (const std::string& key : missed) EXPECT_EQ(reported.count(key), 1u) << "reported: " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupCatchUpEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
