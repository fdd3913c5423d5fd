// The group holders, their conversion and the group value classes: the
// fields a group record keeps both ways, custom information, change items,
// the enumeration tables, and what the public classes record (modify flags,
// the group type names, the receive option, the topic draft mark).
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <string>

#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/holder/KEVGroupApplication.h"
#include "api/objc/holder/KEVGroupChangeInfo.h"
#include "api/objc/holder/KEVGroupInfo.h"
#include "api/objc/holder/KEVGroupMemberFullInfo.h"
#include "api/objc/holder/KEVTopicInfo.h"
#include "api/objc/value/V2KEVCreateGroupMemberInfo.h"
#include "api/objc/value/V2KEVGroupApplication.h"
#include "api/objc/value/V2KEVGroupInfo.h"
#include "api/objc/value/V2KEVGroupMemberFullInfo.h"
#include "api/objc/value/V2KEVTopicInfo.h"
#include "core/model/conversation/conversation.h"
#include "tests/api_objc/printable_text.h"

namespace {

TEST(KEVGroupConvertTest, GroupInformationBothWays) {
  im::GroupInfo info;
  info.group_id = "@TGS#1";
  info.group_type = "Private";
  info.group_name = "team";
  info.face_url = "http://127.0.0.1/f";
  info.community_id = "@QRV#_c";
  info.topic_custom_string = "x";
  info.is_all_shutup = true;
  info.owner_user_id = "alice";
  info.create_time = 11;
  info.apply_approve_option = 2;
  info.invite_approve_option = 3;
  info.member_count = 4;
  info.member_online_count = 2;
  info.member_max_count = 200;
  info.group_info_timestamp = 12;
  info.self_member_info.role = 400;
  info.self_member_info.message_receive_option = 3;
  info.self_member_info.join_time = 13;
  info.self_member_info.shutup_time = 14;
  info.self_member_info.message_read_sequence = 15;
  info.custom_info = {{"k", "v"}, {"empty", ""}, {"", "lost"}};
  info.is_group_searchable = false;  // not carried

  KEVGroupInfo* holder = [KEVConvert convertToOCGroupInfo:info];
  EXPECT_EQ(PrintableText([holder groupType]), "Private");
  EXPECT_EQ(PrintableText([holder introduction]), "(nil)");
  EXPECT_EQ([holder groupAddOpt], 2);
  EXPECT_EQ([holder recvOpt], 3);
  EXPECT_EQ([holder readSequence], 15u);
  ASSERT_EQ([[holder customInfo] count], 2u) << "the entry without a key is left out";
  EXPECT_EQ([[[holder customInfo] objectForKey:@"empty"] length], 0u);

  im::GroupInfo back = [KEVConvert convertToNativeGroupInfo:holder];
  EXPECT_EQ(back.group_id, info.group_id);
  EXPECT_EQ(back.group_type, "Private");
  EXPECT_EQ(back.community_id, info.community_id);
  EXPECT_EQ(back.topic_custom_string, "x");
  EXPECT_TRUE(back.is_all_shutup);
  EXPECT_EQ(back.owner_user_id, "alice");
  EXPECT_EQ(back.apply_approve_option, 2);
  EXPECT_EQ(back.invite_approve_option, 3);
  EXPECT_EQ(back.member_online_count, 2u);
  EXPECT_EQ(back.self_member_info.role, 400u);
  EXPECT_EQ(back.self_member_info.shutup_time, 14u);
  EXPECT_EQ(back.custom_info, (std::map<std::string, std::string>{{"k", "v"}, {"empty", ""}}));
  EXPECT_TRUE(back.is_group_searchable) << "fields outside the holder keep the record's defaults";

  EXPECT_EQ([KEVConvert convertToNativeGroupInfo:nil].group_id, "");
}

TEST(KEVGroupConvertTest, ApplicationsChangeItemsAndTopics) {
  im::GroupApplication application;
  application.group_id = "g";
  application.from_user_id = "bob";
  application.to_user_id = "alice";
  application.request_time = 99;
  application.request_message = "let me in";
  application.application_type = 3;
  application.response_status = 2;
  application.response_type = 2;
  application.authentication = "token";
  V2KEVGroupApplication* view =
      [[[V2KEVGroupApplication alloc] initWithGroupApplication:[KEVConvert convertToOCGroupApplication:application]]
          autorelease];
  EXPECT_EQ([view applicationType], 2);
  EXPECT_EQ([view handleStatus], 1);
  EXPECT_EQ([view handleResult], 0);
  EXPECT_EQ([view addTime], 99u);
  im::GroupApplication back = [KEVConvert convertToNativeGroupApplication:[view getGroupApplication]];
  EXPECT_EQ(back.authentication, "token") << "a response sends the authentication back";
  EXPECT_EQ(back.application_type, 3);
  EXPECT_EQ(back.request_message, "let me in");
  [view setHandleResult:1];
  EXPECT_EQ([[view getGroupApplication] handleResult], 1);

  KEVGroupChangeInfo* change = [[[KEVGroupChangeInfo alloc] init] autorelease];
  [change setNativeType:8];
  [change setBoolValue:YES];
  [change setKey:@"k"];
  im::GroupInfoChangeItem item = [KEVConvert convertToNativeGroupChangeInfo:change];
  EXPECT_EQ(item.change_type, 8);
  EXPECT_EQ(item.int_value, 0u) << "the flag is not carried towards the engine";
  EXPECT_EQ(item.key, "k");

  im::GroupTopicInfo bare;
  bare.topic_info.group_id = "@QRV#_c@TOPIC#_1";
  KEVTopicInfo* topic = [KEVConvert convertToOCTopicInfo:bare];
  EXPECT_EQ([topic conversation], nil);
  V2KEVTopicInfo* topic_view = [[[V2KEVTopicInfo alloc] initWithTopicInfo:topic] autorelease];
  EXPECT_EQ([topic_view groupAtInfolist], nil) << "no mention gives nil, not an empty array";
  EXPECT_NE([topic_view lastMessage], nil);
  EXPECT_EQ([topic_view unreadCount], 0u);

  im::GroupTopicInfo with_draft = bare;
  with_draft.conversation = std::make_shared<im::Conversation>();
  with_draft.conversation->unread_message_count = 3;
  with_draft.conversation->draft = std::make_unique<im::DraftMessage>();
  with_draft.conversation->draft->custom_info = "half a thought";
  V2KEVTopicInfo* drafted =
      [[[V2KEVTopicInfo alloc] initWithTopicInfo:[KEVConvert convertToOCTopicInfo:with_draft]] autorelease];
  EXPECT_EQ(PrintableText([drafted draftText]), "half a thought");
  EXPECT_EQ([drafted unreadCount], 3u);
  EXPECT_FALSE([drafted getModifyDraft]);
}

TEST(KEVGroupConvertTest, EnumerationTables) {
  struct {
    int32_t engine;
    NSInteger add_option, application_type, response_status, response_type, member_result;
  } rows[] = {
      {0, 2, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0}, {2, 1, 1, 1, 0, 1},
      {3, 2, 2, 2, 1, 2}, {5, 2, 0, 0, 1, 4}, {6, 2, 0, 0, 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.engine);
    EXPECT_EQ([KEVConvert convertToOCGroupAddOption:row.engine], row.add_option);
    EXPECT_EQ([KEVConvert convertToOCGroupApplicationType:row.engine], row.application_type);
    EXPECT_EQ([KEVConvert convertToOCGroupResponseStatus:row.engine], row.response_status);
    EXPECT_EQ([KEVConvert convertToOCGroupResponseType:row.engine], row.response_type);
    EXPECT_EQ([KEVConvert convertToOCGroupMemberResult:static_cast<uint32_t>(row.engine)], row.member_result);
  }
  for (NSInteger app : {0, 1, 2}) {
    EXPECT_EQ([KEVConvert convertToNativeGroupAddOption:app], app + 1);
    EXPECT_EQ([KEVConvert convertToNativeGroupApplicationType:app], app + 1);
    EXPECT_EQ([KEVConvert convertToNativeGroupResponseStatus:app], app + 1);
  }
  EXPECT_EQ([KEVConvert convertToNativeGroupAddOption:3], 0);
  EXPECT_EQ([KEVConvert convertToNativeGroupAddOption:-1], 0);
  EXPECT_EQ([KEVConvert convertToNativeGroupResponseType:0], 2);
  EXPECT_EQ([KEVConvert convertToNativeGroupResponseType:1], 1);
  EXPECT_EQ([KEVConvert convertToNativeGroupResponseType:2], 0);
}

TEST(KEVGroupConvertTest, GroupInfoRecordsTheFieldsTheAppSet) {
  V2KEVGroupInfo* info = [[[V2KEVGroupInfo alloc] init] autorelease];
  EXPECT_EQ([info getModifyFlag], 0u);
  EXPECT_NE([info customInfo], nil);
  [info setGroupID:@"g"];
  [info setGroupType:@"Private"];
  [info setIsSupportTopic:YES];
  [info setOwner:@"alice"];
  EXPECT_EQ([info getModifyFlag], 0u) << "identity fields are not changes";
  EXPECT_EQ(PrintableText([info groupType]), "Work");
  [info setGroupType:@"ChatRoom"];
  EXPECT_EQ(PrintableText([info groupType]), "Meeting");
  [info setGroupType:@"Public"];
  EXPECT_EQ(PrintableText([info groupType]), "Public");

  const struct {
    void (^set)(V2KEVGroupInfo*);
    uint32_t bit;
  } setters[] = {
      {^(V2KEVGroupInfo* i) { [i setGroupName:@"n"]; }, 0x1},
      {^(V2KEVGroupInfo* i) { [i setNotification:@"n"]; }, 0x2},
      {^(V2KEVGroupInfo* i) { [i setIntroduction:@"n"]; }, 0x4},
      {^(V2KEVGroupInfo* i) { [i setFaceURL:@"n"]; }, 0x8},
      {^(V2KEVGroupInfo* i) { [i setGroupAddOpt:1]; }, 0x10},
      {^(V2KEVGroupInfo* i) { [i setAllMuted:YES]; }, 0x100},
      {^(V2KEVGroupInfo* i) { [i setCustomInfo:[NSDictionary dictionary]]; }, 0x200},
      {^(V2KEVGroupInfo* i) { [i setGroupApproveOpt:0]; }, 0x1000},
  };
  for (const auto& setter : setters) {
    V2KEVGroupInfo* fresh = [[[V2KEVGroupInfo alloc] init] autorelease];
    setter.set(fresh);
    EXPECT_EQ([fresh getModifyFlag], setter.bit);
  }
  [info setGroupName:@"n"];
  [info setGroupApproveOpt:1];
  EXPECT_EQ([info getModifyFlag], 0x1001u);
  EXPECT_EQ([[info getGroupInfo] groupApproveOpt], 2) << "the holder keeps the engine's value";
  EXPECT_EQ([info groupApproveOpt], 1);

  NSMutableDictionary* custom = [NSMutableDictionary dictionaryWithObject:[NSData data] forKey:@"a"];
  [info setCustomInfo:custom];
  [custom setObject:[NSData data] forKey:@"b"];
  EXPECT_EQ([[info customInfo] count], 1u) << "the object keeps its own copy";

  // Two wrappers of one holder share it; the second starts unmodified.
  V2KEVGroupInfo* other = [[[V2KEVGroupInfo alloc] initWithGroupInfo:[info getGroupInfo]] autorelease];
  EXPECT_EQ(PrintableText([other groupName]), "n");
  EXPECT_EQ([other getModifyFlag], 0u);

  for (int stored : {0, 1, 2, 3}) {
    [[info getGroupInfo] setRecvOpt:stored];
    EXPECT_EQ([info recvOpt], stored == 2 ? 1 : stored == 3 ? 2 : 0) << stored;
  }
}

TEST(KEVGroupConvertTest, TopicsMembersAndFirstMembersRecordTheirChanges) {
  V2KEVTopicInfo* topic = [[[V2KEVTopicInfo alloc] init] autorelease];
  [topic setTopicID:@"t"];
  EXPECT_EQ([topic getModifyFlag], 0u);
  [topic setCustomString:@"c"];
  [topic setIsAllMuted:YES];
  EXPECT_EQ([topic getModifyFlag], 0x900u);
  EXPECT_EQ(PrintableText([[[topic getTopicInfo] groupInfo] topicCustomString]), "c");
  EXPECT_FALSE([topic getModifyDraft]);
  [topic setDraftText:nil];
  EXPECT_TRUE([topic getModifyDraft]) << "a nil draft is a change too: it clears the draft";

  KEVGroupMemberFullInfo* holder = [[[KEVGroupMemberFullInfo alloc] init] autorelease];
  [holder setModifyFlag:31];
  V2KEVGroupMemberFullInfo* member = [[[V2KEVGroupMemberFullInfo alloc] initWithGroupMemberInfo:holder] autorelease];
  EXPECT_EQ([holder modifyFlag], 0u) << "wrapping clears the mask";
  [member setNameCard:@"card"];
  [member setRole:300];
  EXPECT_EQ([holder modifyFlag], 10u);
  [member setJoinTime:5];
  EXPECT_EQ([holder modifyFlag], 10u);
  [member setMuteUntil:60];
  [member setCustomInfo:nil];
  EXPECT_EQ([holder modifyFlag], 30u);

  EXPECT_EQ([[[[V2KEVCreateGroupMemberInfo alloc] init] autorelease] role], 200u);
}

}  // namespace
