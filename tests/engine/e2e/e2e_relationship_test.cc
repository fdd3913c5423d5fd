// End to end profiles and friends (see e2e_message_fixture.h): alice sets
// her nickname; bob reads it in her profile, in his friend list once the
// service has made them friends, and on the messages she sends him.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

class RelationshipEndToEndTest : public MessageEndToEndTest {};

TEST_P(RelationshipEndToEndTest, ANicknameSetByAliceReachesBobsProfilesFriendsAndMessages) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");

  ASSERT_TRUE(alice->Send("set_self_nick Alice"));
  ASSERT_EQ(Field(ParseFields(alice->WaitFor("^result set_self_info ", kLongWait).value_or("")), "code"), "0");

  ASSERT_TRUE(bob->Send("users alice"));
  EXPECT_EQ(Field(ParseFields(bob->WaitFor("^user ", kLongWait).value_or("")), "nick"), "Alice");
  ASSERT_EQ(Field(ParseFields(bob->WaitFor("^result users ", kLongWait).value_or("")), "code"), "0");

  World("make_friends alice bob");
  ASSERT_TRUE(bob->Send("friends"));
  const Fields friend_line = ParseFields(bob->WaitFor("^friend ", kLongWait).value_or(""));
  EXPECT_EQ(Field(friend_line, "user"), "alice");
  EXPECT_EQ(Field(friend_line, "nick"), "Alice");
  const Fields friends = ParseFields(bob->WaitFor("^result friends ", kLongWait).value_or(""));
  EXPECT_EQ(Field(friends, "code"), "0");
  EXPECT_EQ(Field(friends, "count"), "1");

  // The first message from alice has bob's engine load her stored profile
  // into its cache; the messages after it carry her nickname.
  ASSERT_EQ(Field(SendAndWait(alice, "send c2c bob text text=one"), "code"), "0");
  NextMessage(bob);
  ASSERT_TRUE(bob->Settle());
  ASSERT_EQ(Field(SendAndWait(alice, "send c2c bob text text=two"), "code"), "0");
  const Fields second = NextMessage(bob);
  EXPECT_EQ(Field(second, "e0.text"), "two");
  EXPECT_EQ(Field(second, "nick"), "Alice");
}

INSTANTIATE_TEST_SUITE_P(Hosts, RelationshipEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
