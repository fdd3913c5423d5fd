// Conversation holders and their public view: the shown name and ID by
// type, the draft, marks, mentions, the pin bit in the order key, group
// type names, the unread count's width and the receive option by type; the
// list filter both ways; the per-conversation results of batch operations.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/objc/convert/KEVConvert+Conversation.h"
#include "api/objc/holder/KEVConversation.h"
#include "api/objc/value/V2KEVConversation.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVConversationOperationResult.h"
#include "api/objc/value/V2KEVGroupAtInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "core/model/conversation/draft_message.h"

namespace {

V2KEVConversation* View(const im::Conversation& conversation) {
  return [[[V2KEVConversation alloc] initWithConversation:[KEVConvert convertToOCConversation:&conversation]]
      autorelease];
}

TEST(KEVConversationConvertTest, ShownNameIDAndDraftByType) {
  struct {
    int32_t type;
    std::string remark, nick, group_name;
    const char* id;
    const char* shown;  // nullptr: nil
  } cases[] = {
      {1, "", "", "", "c2c_u1", "u1"},
      {1, "Remark", "Nick", "", "c2c_u1", "Remark"},
      {1, "", "Nick", "", "c2c_u1", "Nick"},
      {2, "", "", "", "group_g1", "g1"},
      {2, "", "", "Team", "group_g1", "Team"},
      {0, "", "", "", "", nullptr},
  };
  for (const auto& c : cases) {
    im::Conversation conversation;
    conversation.conversation_type = c.type;
    conversation.user_id = "u1";
    conversation.group_id = "g1";
    conversation.remark = c.remark;
    conversation.nick_name = c.nick;
    conversation.group_name = c.group_name;
    V2KEVConversation* view = View(conversation);
    EXPECT_TRUE([[view conversationID] isEqualToString:[NSString stringWithUTF8String:c.id]]) << c.id;
    if (c.shown == nullptr) {
      EXPECT_EQ([view showName], nil);
    } else {
      EXPECT_TRUE([[view showName] isEqualToString:[NSString stringWithUTF8String:c.shown]]) << c.shown;
    }
  }

  // A draft counts only with text; its time is seconds since 1970.
  im::Conversation drafted;
  drafted.conversation_type = 1;
  drafted.user_id = "u1";
  drafted.draft = std::make_unique<im::DraftMessage>();
  drafted.draft->edit_time = 1700000000;
  EXPECT_EQ([View(drafted) draftText], nil);
  EXPECT_EQ([View(drafted) draftTimestamp], nil);
  drafted.draft->custom_info = "later";
  EXPECT_TRUE([[View(drafted) draftText] isEqualToString:@"later"]);
  EXPECT_EQ([[View(drafted) draftTimestamp] timeIntervalSince1970], 1700000000.0);
}

TEST(KEVConversationConvertTest, NumbersMarksMentionsAndMessages) {
  im::Conversation conversation;
  conversation.conversation_type = 2;
  conversation.group_id = "g1";
  conversation.group_type = "Private";
  conversation.active_time = im::Conversation::kPlaceHeadBit | 77;
  conversation.unread_message_count = 4294967297ull;
  conversation.mark_value = 6;
  conversation.c2c_receive_message_option = 2;
  conversation.group_receive_message_option = 3;
  im::GroupAtInfo both;
  both.at_types = {1, 2};
  both.at_message_sequence = 9;
  im::GroupAtInfo other;
  other.at_types = {5};
  conversation.group_at_info_list = {both, other};
  V2KEVConversation* view = View(conversation);
  EXPECT_EQ([view type], 2);
  EXPECT_TRUE([view isPinned]);
  EXPECT_EQ([view orderKey], im::Conversation::kPlaceHeadBit | 77);  // the pin bit included
  EXPECT_EQ([view unreadCount], 1);  // the low 32 bits
  EXPECT_TRUE([[view groupType] isEqualToString:@"Work"]);
  EXPECT_EQ([view recvOpt], 2);  // the group's option (engine 3), not the C2C one
  EXPECT_TRUE([[view markList] isEqualToArray:([NSArray arrayWithObjects:@2, @4, nil])]);
  NSArray* mentions = [view groupAtInfolist];
  ASSERT_EQ([mentions count], 2u);
  EXPECT_EQ([(V2KEVGroupAtInfo*)[mentions objectAtIndex:0] atType], 3);
  EXPECT_EQ([(V2KEVGroupAtInfo*)[mentions objectAtIndex:0] seq], 9u);
  EXPECT_EQ([(V2KEVGroupAtInfo*)[mentions objectAtIndex:1] atType], 0);
  EXPECT_EQ([view lastMessage], nil);

  conversation.group_type = "ChatRoom";
  conversation.group_at_info_list.clear();
  conversation.mark_value = 0;
  auto last = std::make_shared<im::Message>();
  last->message_type = 2;
  last->group_id = "g1";
  conversation.SetLastMessage(last);
  view = View(conversation);
  EXPECT_TRUE([[view groupType] isEqualToString:@"Meeting"]);
  EXPECT_EQ([view groupAtInfolist], nil);  // nil, not an empty array
  EXPECT_EQ([[view markList] count], 0u);
  V2KEVMessage* first = [view lastMessage];
  V2KEVMessage* second = [view lastMessage];
  ASSERT_NE(first, nil);
  EXPECT_NE(first, second);  // a new view on each call
  EXPECT_EQ([first getMessage], [second getMessage]);
}

TEST(KEVConversationConvertTest, AHolderConvertsBackToTheEnginesConversation) {
  im::Conversation conversation;
  conversation.conversation_type = 1;
  conversation.user_id = "bob";
  conversation.remark = "Bobby";
  conversation.unread_message_count = 5;
  conversation.c2c_receive_message_option = 2;
  conversation.group_receive_message_option = 3;
  conversation.active_time = im::Conversation::kPlaceHeadBit | 42;
  conversation.custom_data = std::string("c\0d", 3);
  conversation.mark_value = 0x9;
  conversation.conversation_group_ids = {4, 8};
  conversation.conversation_group_names = {"family", "work"};
  conversation.c2c_read_timestamp = 1700000001;
  conversation.group_read_sequence = 12;
  conversation.draft = std::make_unique<im::DraftMessage>();
  conversation.draft->custom_info = "half a thought";
  conversation.draft->edit_time = 1700000002;
  auto last = std::make_shared<im::Message>();
  last->message_type = 1;
  last->sender_user_id = "bob";
  last->receiver_user_id = "alice";
  last->is_message_sender = false;
  last->sequence = 31;
  conversation.SetLastMessage(last);

  KEVConversation* holder = [KEVConvert convertToOCConversation:&conversation];
  std::unique_ptr<im::Conversation> back = [KEVConvert convertToNativeConversation:holder];
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->conversation_type, 1);
  EXPECT_EQ(back->user_id, "bob");
  EXPECT_EQ(back->unread_message_count, 5u);
  EXPECT_EQ(back->c2c_receive_message_option, 2);
  EXPECT_EQ(back->group_receive_message_option, 3);
  EXPECT_EQ(back->active_time, im::Conversation::kPlaceHeadBit | 42);
  EXPECT_TRUE(back->IsPlaceHead());
  EXPECT_EQ(back->custom_data, std::string("c\0d", 3));
  EXPECT_EQ(back->mark_value, 0x9u);
  EXPECT_EQ(back->conversation_group_ids, (std::set<uint64_t>{4, 8}));
  EXPECT_EQ(back->conversation_group_names, (std::set<std::string>{"family", "work"}));
  EXPECT_EQ(back->c2c_read_timestamp, 1700000001u);
  EXPECT_EQ(back->group_read_sequence, 12u);
  ASSERT_NE(back->draft, nullptr);
  EXPECT_EQ(back->draft->custom_info, "half a thought");
  EXPECT_EQ(back->draft->edit_time, 1700000002u);
  ASSERT_NE(back->last_message, nullptr);
  EXPECT_EQ(back->last_message->sequence, 31u);
  EXPECT_EQ(back->last_message_key.sequence, 31u);  // stored with its key
  // Display texts are not carried.
  EXPECT_TRUE(back->remark.empty());

  // Without draft text no draft; nil gives a default conversation.
  [holder setDraftText:nil];
  [holder setLastMessage:nil];
  back = [KEVConvert convertToNativeConversation:holder];
  EXPECT_EQ(back->draft, nullptr);
  EXPECT_EQ(back->last_message, nullptr);
  back = [KEVConvert convertToNativeConversation:nil];
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->conversation_type, 0);
}

TEST(KEVConversationConvertTest, FilterAndOperationResults) {
  V2KEVConversationListFilter* filter = [[[V2KEVConversationListFilter alloc] init] autorelease];
  EXPECT_TRUE([KEVConvert convertToNativeConversationListFilter:filter].IsNull());
  EXPECT_TRUE([KEVConvert convertToNativeConversationListFilter:nil].IsNull());
  [filter setHasUnreadCount:YES];  // a flag alone makes the filter count
  EXPECT_FALSE([KEVConvert convertToNativeConversationListFilter:filter].IsNull());
  [filter setType:7];  // no such type: any
  [filter setConversationGroup:@"work"];
  [filter setMarkType:8];
  im::ConversationListFilter native = [KEVConvert convertToNativeConversationListFilter:filter];
  EXPECT_EQ(native.conversation_type, 0);
  EXPECT_EQ(native.conversation_group_name, "work");
  EXPECT_EQ(native.mark_type, 8u);
  EXPECT_EQ(native.count, 0u);
  native.conversation_type = 2;
  V2KEVConversationListFilter* back = [KEVConvert convertToOcConversationListFilter:&native];
  EXPECT_EQ([back type], 2);
  EXPECT_TRUE([[back conversationGroup] isEqualToString:@"work"]);
  EXPECT_TRUE([back hasUnreadCount]);

  std::vector<im::ConversationOperationResult> results(3);
  results[0].conversation_item.conversation_type = 1;
  results[0].conversation_item.user_id = "bob";
  results[1].conversation_item.conversation_type = 2;
  results[1].conversation_item.group_id = "g1";
  results[1].result_code = 10007;
  results[1].result_info = "no permission";
  results[2].conversation_item.conversation_type = 0;
  NSArray* list = [KEVConvert convertToOCConversationOperationResult:&results];
  ASSERT_EQ([list count], 3u);
  EXPECT_TRUE([[[list objectAtIndex:0] conversationID] isEqualToString:@"c2c_bob"]);
  EXPECT_TRUE([[[list objectAtIndex:1] conversationID] isEqualToString:@"group_g1"]);
  EXPECT_EQ([(V2KEVConversationOperationResult*)[list objectAtIndex:1] resultCode], 10007);
  EXPECT_TRUE([[[list objectAtIndex:1] resultInfo] isEqualToString:@"no permission"]);
  EXPECT_EQ([[list objectAtIndex:2] conversationID], nil);
}

}  // namespace
