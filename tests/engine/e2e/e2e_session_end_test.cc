// End to end (see e2e_message_fixture.h): messages whose rows are written
// while a logout ends the session, before the app heard of them. After the
// next login each reaches the app once, in the order sent, and the
// conversation lists them: its last message is the newest and its unread
// count counts them all.
//
// The session is cut in three places: while the new conversation's details
// are held (every row written, the news of each waiting for the
// conversation); once the first texts of a long catch-up were heard, while
// the rows of later ones are being written; and while the login's
// synchronisation page is held and texts pushed meanwhile wait for it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

// The keys ("<sender>:<seq>:<random>") of the messages from |sender| that
// |client| heard, in the order heard, over all its sessions.
Strings HeardFrom(TestClientProcess* client, const std::string& sender) {
  Strings keys;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind("event message ", 0) != 0) continue;
    const Fields fields = ParseFields(line);
    if (Field(fields, "sender") != sender) continue;
    keys.push_back(sender + ":" + Field(fields, "seq") + ":" + Field(fields, "random"));
  }
  return keys;
}

// The messages |client| heard while logged out: after a logout's result,
// before the next login's.
size_t HeardWhileLoggedOut(TestClientProcess* client) {
  size_t heard = 0;
  bool logged_out = false;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind("result logout ", 0) == 0) logged_out = true;
    if (line.rfind("result login ", 0) == 0) logged_out = false;
    if (logged_out && line.rfind("event message ", 0) == 0) ++heard;
  }
  return heard;
}

class SessionEndTest : public MessageEndToEndTest {
 protected:
  // Logs |client| out, then lets what the ended session still had under
  // way take its turns: each read of the history is a round trip through
  // the database thread and the logic thread, behind the session's own.
  void LogOut(TestClientProcess* client) {
    ASSERT_EQ(client->Logout(kLongWait), 0);
    for (int i = 0; i < 4; ++i) ASSERT_FALSE(RunCommand(client, "stored c2c alice").empty());
  }

  // After bob's next login: every text of |sender| that his device holds
  // (|count| of them) was heard once, oldest first, over both sessions; and
  // the conversation lists the newest as its last message and counts them
  // all as unread.
  void ExpectEachHeardOnceAndListed(TestClientProcess* bob, const std::string& sender, size_t count) {
    SCOPED_TRACE(sender);
    Strings stored;
    EXPECT_EQ(HeardWhileLoggedOut(bob), 0u) << "heard after the session ended";
    ASSERT_TRUE(Eventually(bob, [&] { return (stored = StoredKeys(bob, "c2c", sender)).size() >= count; }));
    EXPECT_EQ(stored.size(), count);
    Strings heard;
    EXPECT_TRUE(Eventually(bob, [&] { return (heard = HeardFrom(bob, sender)).size() >= count; }))
        << "heard " << heard.size() << " of " << count;
    EXPECT_EQ(heard, stored);

    // The ID of the newest as the app heard it.
    std::string newest;
    for (const std::string& line : bob->process().lines()) {
      if (line.rfind("event message ", 0) != 0) continue;
      const Fields fields = ParseFields(line);
      if (Field(fields, "sender") == sender && sender + ":" + Field(fields, "seq") + ":" +
                                                       Field(fields, "random") == stored.back()) {
        newest = Field(fields, "id");
      }
    }
    std::map<std::string, ListedConversation> list;
    const std::string key = "c2c_" + sender;
    EXPECT_TRUE(Eventually(bob, [&] {
      list = ListConversations(bob);
      return list.count(key) == 1 && list[key].last == newest && list[key].unread == static_cast<long>(count);
    })) << key << " listed=" << list.count(key) << " unread=" << list[key].unread << " last=" << list[key].last
        << " newest=" << newest;
  }
};

TEST_P(SessionEndTest, TextsStoredAsALogoutCutsTheirNewsReachTheAppOnceAtTheNextLogin) {
  constexpr size_t kTexts = 200;
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_EQ(bob->Logout(kLongWait), 0);

  // Held details: alice's conversation is new to bob, and his app hears of
  // her texts only once it is listed, which waits for her details. Every
  // row is written meanwhile; then bob logs out.
  World("deliver_c2c alice bob text=held count=" + std::to_string(kTexts));
  World(std::string("hold_answers ") + kFriendDetails + " on");
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "c2c", "alice").size() >= kTexts; }));
  ASSERT_TRUE(Eventually(bob, [&] {
    return Number(World(std::string("hold_answers ") + kFriendDetails + " on"), "held") >= 1;
  }));
  LogOut(bob);
  World(std::string("hold_answers ") + kFriendDetails + " off");
  LogIn(bob, "bob");
  ExpectEachHeardOnceAndListed(bob, "alice", kTexts);

  // A long catch-up: bob logs out once its first texts were heard, while
  // the rows of later ones are being written and their news is on its way.
  constexpr size_t kCatchUp = 2000;
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  World("deliver_c2c carol bob text=paged count=" + std::to_string(kCatchUp));
  World("sync_page 50");
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(bob->WaitFor("^event message .*sender=carol ", kLongWait));
  LogOut(bob);
  EXPECT_LT(HeardFrom(bob, "carol").size(), kCatchUp) << "the catch-up ended before the logout";
  LogIn(bob, "bob");
  ExpectEachHeardOnceAndListed(bob, "carol", kCatchUp);
}

// Texts pushed while the login's synchronisation page is held wait for it;
// a logout then ends the synchronisation (its page is answered as cut, and
// the waiting texts go with the ended session): what the ended session did
// not announce, the next login brings, once.
TEST_P(SessionEndTest, TextsPushedWhileTheLoginPageIsHeldReachTheAppOnceAfterALogout) {
  constexpr size_t kTexts = 20;
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  // Listed before: no wait for details.
  ASSERT_EQ(Field(SendAndWait(alice, "send c2c bob text text=first"), "code"), "0");
  ASSERT_TRUE(bob->WaitFor("^event message .*sender=alice ", kLongWait));

  ASSERT_EQ(bob->Logout(kLongWait), 0);
  World(std::string("hold_answers ") + kSyncPage + " on");
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(Eventually(bob, [&] {
    return Number(World(std::string("hold_answers ") + kSyncPage + " on"), "held") >= 1;
  }));
  const long acked = Number(World("acked bob"), "count");
  Strings sends;
  for (size_t i = 0; i < kTexts; ++i) sends.push_back("send c2c bob text text=pushed-" + std::to_string(i));
  for (const Fields& result : SendAll(alice, sends)) ASSERT_EQ(Field(result, "code"), "0");
  ASSERT_TRUE(Eventually(bob, [&] {
    return Number(World("acked bob"), "count") >= acked + static_cast<long>(kTexts);
  }));
  LogOut(bob);
  World(std::string("hold_answers ") + kSyncPage + " off");

  LogIn(bob, "bob");
  ExpectEachHeardOnceAndListed(bob, "alice", kTexts + 1);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SessionEndTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
                         });

}  // namespace
}  // namespace e2e_message_test
