// End to end on the receiver's ID conversion (see e2e_message_fixture.h):
// group messages whose sender the server names by tiny ID alone, while
// converting that tiny ID to a user ID fails, never reach the app or the
// store with an empty sender; they arrive, each once and with their sender,
// after the conversion works again.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kE2eIdConversionGroup[] = "@TGS#ids";

class IdConversionEndToEndTest : public MessageEndToEndTest {};

TEST_P(IdConversionEndToEndTest, GroupMessagesWaitForTheirSenderWhileIDConversionFailsThenArriveOnceWithIt) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  World(std::string("add_group ") + kE2eIdConversionGroup + " Public alice bob");
  World("push_faults tiny_sender=on");
  World("id_faults fail=on");

  const Strings texts = {"first", "second", "third"};
  Strings sends;
  for (const std::string& text : texts) sends.push_back(std::string("send group ") + kE2eIdConversionGroup + " text text=" + text);
  const std::vector<Fields> sent = SendAll(alice, sends);
  ASSERT_EQ(sent.size(), texts.size());
  std::set<std::string> sent_ids;
  for (const Fields& fields : sent) {
    ASSERT_EQ(Field(fields, "code"), "0");
    sent_ids.insert(Field(fields, "id"));
  }

  // Bob asked for alice's user ID at least twice (the first conversion and
  // a later try) and was refused; meanwhile nothing arrived.
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World("id_faults"), "failed") >= 2; }));
  EXPECT_EQ(Count(bob, "event message "), 0u);

  World("id_faults fail=off");
  std::set<std::string> received_ids;
  for (size_t i = 0; i < texts.size(); ++i) {
    const Fields received = NextMessage(bob);
    ASSERT_FALSE(received.empty()) << "message " << i << " did not arrive";
    EXPECT_EQ(Field(received, "sender"), "alice");
    EXPECT_EQ(Field(received, "group"), kE2eIdConversionGroup);
    received_ids.insert(Field(received, "id"));
  }
  EXPECT_EQ(received_ids, sent_ids);
  ASSERT_TRUE(bob->Settle());
  EXPECT_EQ(Count(bob, "event message "), texts.size());

  // Stored once each, with the sender.
  const Strings stored = StoredKeys(bob, "group", kE2eIdConversionGroup);
  ASSERT_EQ(stored.size(), texts.size());
  for (const std::string& key : stored) EXPECT_EQ(key.substr(0, key.find(':')), "alice") << key;
}

INSTANTIATE_TEST_SUITE_P(Hosts, IdConversionEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
