// End to end (see e2e_message_fixture.h): a receiver killed with SIGKILL in
// the middle of catching up on two thousand C2C messages from two senders
// ends, after a restart, with every message stored exactly once, in the
// conversation of its sender.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr size_t kPerSender = 1000;

class CatchUpKillEndToEndTest : public MessageEndToEndTest {};

TEST_P(CatchUpKillEndToEndTest, AReceiverKilledDuringALongCatchUpEndsWithEveryMessageOnceWithItsSender) {
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  // While bob is away, straight into the service's store.
  for (const char* sender : {"alice", "carol"}) {
    World(std::string("deliver_c2c ") + sender + " bob text=away count=" + std::to_string(kPerSender));
  }

  // Small pages make a long catch-up; bob is killed once part of it is in.
  World("sync_page 50");
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  // Each line read as it comes (no round trip that would queue behind the
  // catch-up), so the kill lands while pages are still arriving.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(bob->Expect("^event message ", kLongWait)) << i;
  bob->Kill();
  EXPECT_LT(Count(bob, "event message "), 2 * kPerSender) << "the catch-up ended before the kill";

  Restart(bob, "phone-b", "bob");
  for (const char* sender : {"alice", "carol"}) {
    SCOPED_TRACE(sender);
    ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "c2c", sender).size() >= kPerSender; }));
    const Strings stored = StoredKeys(bob, "c2c", sender);
    EXPECT_EQ(stored.size(), kPerSender);
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), stored.size()) << "a message twice";
    for (const std::string& key : stored) {
      if (key.substr(0, key.find(':')) != sender) ADD_FAILURE() << "wrong sender: " << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, CatchUpKillEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
