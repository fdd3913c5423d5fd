// End to end chat rooms and group information changes (see
// e2e_message_fixture.h): bob joins alice's audio/video chat room and gets
// her messages by long polling, alice hears of his join and leave and the
// room's online count follows them, bob hears of her rename and of the
// room's dismissal; in an ordinary group alice renames the group
// and bob, told once by the server's tip, finds the new name in his joined
// groups and in the group's conversation.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

class GroupNoteEndToEndTest : public MessageEndToEndTest {};

TEST_P(GroupNoteEndToEndTest, AChatRoomsMessagesArriveByLongPolling) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  const Fields created = RunCommand(alice, "group_create AVChatRoom live");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string room = created.at("group_id");

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_EQ(Field(RunCommand(bob, "group_join " + room), "code"), "0");
  EXPECT_EQ(Field(RunCommand(bob, "group_online_count " + room), "count"), "2");
  // His poll starts at his own join tip.
  EXPECT_EQ(Field(NextMessage(bob), "e0"), "tips");

  for (const char* text : {"one", "two"}) {
    const Fields sent = SendAndWait(alice, "send group " + room + " text text=" + text + " group_type=AVChatRoom");
    ASSERT_EQ(sent.at("code"), "0");
    EXPECT_EQ(NextMessage(bob).at("id"), sent.at("id")) << text;
  }
}

TEST_P(GroupNoteEndToEndTest, AChatRoomsJoinLeaveAndRenameTipsArriveByLongPolling) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  const Fields created = RunCommand(alice, "group_create AVChatRoom live");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string room = created.at("group_id");
  // Asked of the server once; the count is then kept for a minute, so a
  // later different count can only come from a tip.
  ASSERT_EQ(Field(RunCommand(alice, "group_online_count " + room), "count"), "1");

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  ASSERT_EQ(Field(RunCommand(bob, "group_join " + room), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event group_member_enter group=" + room + " members=bob", kLongWait));
  EXPECT_EQ(Field(RunCommand(alice, "group_online_count " + room), "count"), "2");

  // The owner's rename reaches bob's poll as an information tip.
  ASSERT_EQ(Field(RunCommand(alice, "group_rename " + room + " stage"), "code"), "0");
  const std::optional<std::string> changed = bob->WaitFor("^event group_info_changed ", kLongWait);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(Field(ParseFields(*changed), "changes"), "1:stage");

  ASSERT_EQ(Field(RunCommand(bob, "group_quit " + room), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event group_member_leave group=" + room + " member=bob", kLongWait));
  EXPECT_EQ(Field(RunCommand(alice, "group_online_count " + room), "count"), "1");
  // Bob's own join tip named only himself: his client told him of nobody.
  EXPECT_EQ(Count(bob, "event group_member_enter "), 0u);
  EXPECT_EQ(Count(alice, "event group_member_enter "), 1u);

  // Back in the room, bob hears of its dismissal by push: his poll of a
  // room that is gone finds nothing.
  ASSERT_EQ(Field(RunCommand(bob, "group_join " + room), "code"), "0");
  ASSERT_TRUE(alice->Expect("^event group_member_enter group=" + room + " members=bob", kLongWait));
  ASSERT_EQ(Field(RunCommand(alice, "group_dismiss " + room), "code"), "0");
  ASSERT_TRUE(bob->Expect("^event group_dismissed group=" + room, kLongWait));
  EXPECT_NE(Field(RunCommand(bob, "group_online_count " + room), "code"), "0");
}

TEST_P(GroupNoteEndToEndTest, AGroupRenameReachesTheOtherMembersListAndConversationOnce) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  const Fields created = RunCommand(alice, "group_create Public team bob");
  ASSERT_EQ(Field(created, "code"), "0");
  const std::string group = created.at("group_id");
  // Bob is told he was invited; the group then joins his list.
  ASSERT_TRUE(bob->Expect("^event group_member_enter group=" + group + " members=bob", kLongWait));
  ASSERT_TRUE(Eventually(bob, [&] { return Field(RunCommand(bob, "group_list"), "count") == "1"; }));
  const Fields first = SendAndWait(alice, "send group " + group + " text text=hello");
  ASSERT_EQ(NextMessage(bob).at("id"), first.at("id"));

  ASSERT_EQ(Field(RunCommand(alice, "group_rename " + group + " renamed"), "code"), "0");
  const std::optional<std::string> changed = bob->WaitFor("^event group_info_changed ", kLongWait);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(Field(ParseFields(*changed), "group"), group);
  EXPECT_EQ(Field(ParseFields(*changed), "changes"), "1:renamed");
  // The tip itself comes as a group tips message once it is stored; older
  // list lines are not looked at again.
  ASSERT_TRUE(bob->WaitFor("^event message .* e0=tips", kLongWait).has_value());
  bob->process().DiscardUnconsumed();

  ASSERT_TRUE(bob->Send("group_list"));
  const std::optional<std::string> listed = bob->WaitFor("^joined_group ", kLongWait);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(Field(ParseFields(*listed), "name"), "renamed");
  ASSERT_TRUE(bob->Send("group_conversation " + group));
  const std::optional<std::string> conversation = bob->WaitFor("^group_conversation ", kLongWait);
  ASSERT_TRUE(conversation.has_value());
  EXPECT_EQ(Field(ParseFields(*conversation), "name"), "renamed");

  // A message sent after the rename arrives after its tip: by then there
  // was one change event.
  const Fields after = SendAndWait(alice, "send group " + group + " text text=after");
  ASSERT_EQ(NextMessage(bob).at("id"), after.at("id"));
  EXPECT_EQ(Count(bob, "event group_info_changed "), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupNoteEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
