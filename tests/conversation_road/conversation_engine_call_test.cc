// The facade's conversation calls: refused before login where a user is
// needed, handed to the module on the logic thread otherwise, from any
// calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/conversation/notify/conversation_info_change.h"
#include "core/services/report/data_report.h"
#include "core/storage/notify/notify_center.h"
#include "tests/conversation_road/conversation_road_fixture.h"
#include "tests/engine/log_lines.h"

namespace conversation_road {
namespace {

TEST_F(ConversationRoadTest, FacadeCallsCheckTheLoginAndReachTheModule) {
  // -1 stands for "not answered yet". The callback may run on another thread, so the code is
  // atomic, and Changed makes WaitUntil look at it again.
  std::atomic<int32_t> before{-1};
  engine_->PinConversation(im::ConversationKey(1, "bob"), true, [&](int32_t code, const std::string&) {
    before = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return before.load() != -1; }));
  // The same call with the same arguments answers 0 after the login below.
  EXPECT_EQ(before.load(), 6014);

  // Both messages are in the service's store before alice logs in and none is pushed afterwards,
  // so the conversations listed below have to come from what the login brings in.
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "hi"));
  contacts_->JoinGroup("alice", "group1", "Public");
  messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 5, "g"));
  Login("alice");

  std::atomic<int32_t> pinned{-1};
  engine_->PinConversation(im::ConversationKey(1, "bob"), true, [&](int32_t code, const std::string&) {
    pinned = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return pinned.load() != -1; }));
  EXPECT_EQ(pinned.load(), 0);

  // The callback fills the plain vector first and sets this flag last; the test reads the vector
  // only after it has seen the flag, so the atomic orders the two threads. The unread total below
  // is handed over in the same way.
  std::atomic<bool> listed{false};
  std::vector<std::string> keys;
  im::ConversationListFilter filter;
  filter.count = 10;
  engine_->GetConversationList(filter, [&](int32_t code, const std::string&,
                                           const std::vector<std::unique_ptr<im::Conversation>>& list, uint64_t,
                                           bool) {
    EXPECT_EQ(code, 0);
    for (const auto& conversation : list) keys.push_back(conversation->GetConversationKey().ToString());
    listed = true;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return listed.load(); }));
  // The order shows that the pin took effect: by time alone the group's message at now_ - 5 would
  // stand before bob's at now_ - 10, but the pinned conversation comes first.
  EXPECT_EQ(keys, (std::vector<std::string>{"c2c_bob", "group_group1"}));

  std::atomic<bool> counted{false};
  uint64_t total = 0;
  engine_->GetUnreadMessageCount(im::ConversationListFilter(), [&](int32_t code, const std::string&,
                                                                   const im::ConversationListFilter&, uint64_t count) {
    EXPECT_EQ(code, 0);
    total = count;
    counted = true;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return counted.load(); }));
  EXPECT_EQ(total, 2u) << "bob's message and the group's";
}

// Each facade call writes its information line and, where it is counted
// for the usage report, counts once under its API id (the family is the
// id's hundreds); deleting a conversation with its messages clears the local
// history of the valid keys as well as the server's.
TEST_F(ConversationRoadTest, CallsAreLoggedAndCountedAndADeletionWithMessagesClearsTheLocalHistory) {
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "hi"));
  Login("alice");
  const im::ConversationKey bob(1, "bob");
  // Taken while the conversation is still listed, because the last case deletes it and the key is
  // needed afterwards to ask for the message. If no conversation matched, the key would stay empty
  // and the first count below would not be 1.
  im::MessageKey stored;
  for (const auto& conversation : ListAll()) {
    if (conversation->GetConversationKey() == bob && conversation->last_message) {
      stored = conversation->last_message->GetMessageKey();
    }
  }
  // Asks the engine for the stored key and waits for the answer, so each call gives the number of
  // local rows at that moment: 1 before the cases run, 0 after the deletion.
  auto local_messages = [&] {
    std::atomic<bool> done{false};
    size_t count = 0;
    engine_->QueryLocalMessageByMessageKey(
        {stored}, [&](int32_t, const std::string&, std::vector<std::unique_ptr<im::Message>> list) {
          count = list.size();
          done = true;
          Waiters().Changed();
        });
    // EXPECT and not ASSERT, since a failing ASSERT returns without a value and this lambda has to
    // return a count.
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return count;
  };
  ASSERT_EQ(local_messages(), 1u);

  LogLines lines;
  using Done = std::function<void()>;
  // Turns a plain Done into a callback for any of these calls: the trailing pack takes whatever
  // results follow the code and the text. The code is ignored, so a case proves that its call
  // answered, not that it succeeded.
  auto answered = [](Done done) { return [done](int32_t, const std::string&, auto&&...) { done(); }; };
  im::ConversationListFilter filter;
  filter.conversation_type = 1;
  // The cases run in order and build on each other: g1 is created with bob, loses him, gets him
  // back, is renamed to g2 and deleted under that name. The deletion of the conversation has to
  // stay last, since the cases before it work on bob's conversation.
  struct Case {
    const char* line;
    uint32_t api_id;  // 0: not counted
    std::function<void(Done)> call;
  } cases[] = {
      {"conversation_key:c2c_bob|null", 0, [&](Done d) { engine_->SetDraftMessage(bob, nullptr, answered(d)); }},
      {"conversation_key:c2c_bob|is_place_head:false", 0,
       [&](Done d) { engine_->PinConversation(bob, false, answered(d)); }},
      {"Get unread message count by filter:conversation_type:", 0,
       [&](Done d) { engine_->GetUnreadMessageCount(filter, answered(d)); }},
      {"Subscribe unread message count by filter:conversation_type:", 0,
       [&](Done d) {
         // Subscribing takes no callback, so the pin behind it carries Done. The pin writes a line
         // of its own, which is not the text this case counts.
         engine_->SubscribeUnreadMessageCount(filter);
         engine_->PinConversation(bob, false, answered(d));  // runs after it on the logic thread
       }},
      {"Unsubscribe unread message count by filter:conversation_type:", 0,
       [&](Done d) {
         engine_->UnsubscribeUnreadMessageCount(filter);
         engine_->PinConversation(bob, false, answered(d));
       }},
      {"conversation_key:c2c_bob|save_region:sg", 0,
       [&](Done d) { engine_->SetQormSaveRegionForConversation(bob, "sg", answered(d)); }},
      {"enable_mark:true|conversation_key_list:<c2c_bob>|mark_type_list:<1, 4>", 1901,
       [&](Done d) { engine_->MarkConversation({bob}, {1, 4}, true, answered(d)); }},
      {"conversation_key_list:<c2c_bob>|custom_data size:3", 0,
       [&](Done d) { engine_->SetConversationCustomData({bob}, "abc", answered(d)); }},
      {"conversation_group_name:g1|conversation_key_list:<c2c_bob>", 2001,
       [&](Done d) { engine_->CreateConversationGroup("g1", {bob}, answered(d)); }},
      {"", 2002, [&](Done d) { engine_->GetConversationGroupList(answered(d)); }},
      {"conversation_group_name:g1|conversation_key_list:<c2c_bob>", 2006,
       [&](Done d) { engine_->DeleteConversationsFromGroup("g1", {bob}, answered(d)); }},
      {"conversation_group_name:g1|conversation_key_list:<c2c_bob>", 2005,
       [&](Done d) { engine_->AddConversationsToGroup("g1", {bob}, answered(d)); }},
      {"old_name:g1|new_name:g2", 2004, [&](Done d) { engine_->RenameConversationGroup("g1", "g2", answered(d)); }},
      {"conversation_group_name:g2", 2003, [&](Done d) { engine_->DeleteConversationGroup("g2", answered(d)); }},
      {"conversation_group_order_data:order", 0,
       [&](Done d) { engine_->SetConversationGroupOrderData("order", answered(d)); }},
      {"conversation_key_list:c2c_bob, ", 0,
       [&](Done d) { engine_->DeleteConversationList({bob, im::ConversationKey()}, true, answered(d)); }},
  };
  // The counts are the process's: an earlier test of this process may have
  // counted the same calls.
  auto api_calls = [&](uint32_t api_id) {
    // The record is copied on the logic thread, not read from the test's thread. Returning it
    // relies on OnLogicThread having run the copy before it comes back.
    DataReport::ApiCallRecord record;
    OnLogicThread([&] { record = DataReport::GetInstance()->api_call_record(api_id); });
    return record;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Counted as a difference because texts repeat: creating g1, removing bob and adding him again
    // all look for the same line, so the third of them starts at 2 and expects 3.
    const int before = lines.Count(c.line);
    const uint32_t calls_before = c.api_id == 0 ? 0 : api_calls(c.api_id).count;
    std::atomic<bool> done{false};
    c.call([&done] {
      done = true;
      Waiters().Changed();
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    // The group list call has no text to look for; an empty line skips this check, while its count
    // under 2002 is still compared below.
    if (*c.line != '\0') {
      EXPECT_EQ(lines.Count(c.line), before + 1);
    }
    if (c.api_id == 0) continue;
    const DataReport::ApiCallRecord record = api_calls(c.api_id);
    EXPECT_EQ(record.count, calls_before + 1);
    // Integer division gives the family: 1901 / 100 is 19, and 2001 to 2006 all give 20.
    EXPECT_EQ(record.value, c.api_id / 100);
  }
  // Counted over all the cases: only the last one asks for the messages to go too, and its two
  // keys, one of them empty, must still give a single line.
  EXPECT_EQ(lines.Count("clear_message:true"), 1);
  EXPECT_EQ(local_messages(), 0u) << "the local history of the deleted conversation";
}

// A changed nick name or group name shows in the list right after its
// event, although the list lays the cached conversations over the rows.
TEST_F(ConversationRoadTest, ProfileAndGroupChangesShowInTheListAtOnce) {
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "hi"));
  contacts_->JoinGroup("alice", "group1", "Public");
  messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 5, "g"));
  Login("alice");
  // Maps each listed conversation to the name it shows, the nick name for type 1 and the group
  // name otherwise. Being a map, it leaves the order of the list out of the comparison.
  auto names = [&] {
    std::map<std::string, std::string> out;
    for (const auto& conversation : ListAll()) {
      out[conversation->GetConversationKey().ToString()] =
          conversation->conversation_type == 1 ? conversation->nick_name : conversation->group_name;
    }
    return out;
  };
  // Both conversations have to be listed before the events are posted, or there would be no cached
  // name to change.
  ASSERT_EQ(names().size(), 2u);

  OnLogicThread([] {
    im::UserInfoItem nick;
    nick.tag = "Tag_Profile_IM_Nick";
    nick.string_value = "Bobby";
    NotifyCenter::GetInstance()->Post(ConversationInfoChange::kUserProfileChangedEvent,
                                      ConversationInfoChange::UserProfileChanges{{"bob", {nick}}}, false);
    im::GroupInfoModifyParam renamed;
    // The flag names the group name as the changed field, and only that field of the group's
    // information is filled in.
    renamed.modify_flag = im::GroupInfoModifyParam::kModifyGroupName;
    renamed.group_info.group_name = "Renamed";
    NotifyCenter::GetInstance()->Post(ConversationInfoChange::kGroupInfoChangedEvent,
                                      ConversationInfoChange::GroupInfoChanges{{"group1", renamed}});
  });
  // Read once and without polling: a change that reached the list only some time after its event
  // would fail here. Comparing the whole map also shows that each event changed its own
  // conversation.
  EXPECT_EQ(names(), (std::map<std::string, std::string>{{"c2c_bob", "Bobby"}, {"group_group1", "Renamed"}}));
}

}  // namespace
}  // namespace conversation_road
