// End to end conversation groups across one user's devices (see
// e2e_message_fixture.h): alice creates, renames, empties and deletes a
// conversation group and pins and marks a conversation on her phone; her
// tablet is told of each change once by the server's conversation notices
// and its own lists follow, while the phone, which made the changes, is
// told of no group change.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

class ConversationGroupEndToEndTest : public MessageEndToEndTest {};

TEST_P(ConversationGroupEndToEndTest, ConversationGroupChangesReachTheUsersOtherDeviceOnce) {
  TestClientProcess* phone = StartClient("phone-a");
  TestClientProcess* tablet = StartClient("tablet-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(phone, "alice");
  LogIn(tablet, "alice");
  LogIn(bob, "bob");
  // Bob's message gives both of alice's devices the conversation.
  const Fields sent = SendAndWait(bob, "send c2c alice text text=hi");
  ASSERT_EQ(Field(sent, "code"), "0");
  for (TestClientProcess* device : {phone, tablet}) ASSERT_EQ(Field(NextMessage(device), "id"), sent.at("id"));

  ASSERT_EQ(Field(RunCommand(phone, "conv_group_create work c2c_bob"), "code"), "0");
  ASSERT_TRUE(tablet->Expect("^event conv_group_created name=work conversations=c2c_bob$", kLongWait));
  EXPECT_EQ(Field(RunCommand(tablet, "conv_groups"), "groups"), "work");

  ASSERT_EQ(Field(RunCommand(phone, "conv_group_rename work job"), "code"), "0");
  ASSERT_TRUE(tablet->Expect("^event conv_group_renamed old=work new=job$", kLongWait));
  EXPECT_EQ(Field(RunCommand(tablet, "conv_groups"), "groups"), "job");

  ASSERT_EQ(Field(RunCommand(phone, "conv_group_remove job c2c_bob"), "code"), "0");
  ASSERT_TRUE(tablet->Expect("^event conv_group_removed name=job conversations=c2c_bob$", kLongWait));
  ASSERT_EQ(Field(RunCommand(phone, "conv_group_delete job"), "code"), "0");
  ASSERT_TRUE(tablet->Expect("^event conv_group_deleted name=job$", kLongWait));
  EXPECT_EQ(Field(RunCommand(tablet, "conv_groups"), "groups"), "");

  ASSERT_EQ(Field(RunCommand(phone, "conv_pin c2c_bob on"), "code"), "0");
  ASSERT_TRUE(tablet->Expect("^event conv_changed conversations=c2c_bob:pinned:0$", kLongWait));
  // A mark (type 4, the bit 1 << 2) reaches the tablet with the value the
  // phone holds.
  ASSERT_EQ(Field(RunCommand(phone, "conv_mark c2c_bob 4 on"), "code"), "0");
  const std::optional<std::string> marked =
      phone->WaitFor("^event conv_changed conversations=c2c_bob:pinned:[1-9]", kLongWait);
  ASSERT_TRUE(marked.has_value());
  ASSERT_TRUE(tablet->Expect("^event conv_changed conversations=" + Field(ParseFields(*marked), "conversations") + "$",
                             kLongWait));

  for (TestClientProcess* client : {phone, tablet, bob}) ASSERT_TRUE(client->Settle());
  for (const char* event : {"event conv_group_created ", "event conv_group_renamed ", "event conv_group_removed ",
                            "event conv_group_deleted "}) {
    EXPECT_EQ(Count(tablet, event), 1u) << event;
    EXPECT_EQ(Count(phone, event), 0u) << event;
  }
  EXPECT_EQ(Count(bob, "event conv_group_"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ConversationGroupEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
