// The friendship and signaling holders and their public wrappers: which
// setter records which profile item (and when an equal value records
// nothing), the custom-field prefixes both ways, the change list in tag
// order, records converted without recorded changes, and the enumeration
// and copy rules of the wrappers.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/convert/KEVConvert+Signaling.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVFriendApplication.h"
#include "api/objc/holder/KEVFriendInfo.h"
#include "api/objc/holder/KEVSignalingInfo.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/value/V2KEVAPNSConfig.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendInfo.h"
#include "api/objc/value/V2KEVFriendOperationResult.h"
#include "api/objc/value/V2KEVSignalingInfo.h"

namespace {

// "tag=value" per recorded item, in the list's order.
std::vector<std::string> Items(const std::vector<im::UserInfoItem>& items) {
  std::vector<std::string> texts;
  for (const im::UserInfoItem& item : items) {
    texts.push_back(item.tag + "=" +
                    (item.value_type == im::UserInfoItem::kValueTypeNumber ? std::to_string(item.number_value)
                                                                            : item.string_value));
  }
  return texts;
}

NSData* Bytes(const char* text) { return [NSData dataWithBytes:text length:strlen(text)]; }

TEST(KEVRelationshipHolderTest, ProfileSettersRecordTheServicesTagsInTagOrder) {
  KEVUserFullInfo* profile = [[[KEVUserFullInfo alloc] init] autorelease];
  [profile setNickName:@"Al"];
  [profile setNickName:@"Al"];  // equal: nothing more
  [profile setSelfSignature:nil];  // nil always records, as an empty text
  [profile setCoreGender:7];
  [profile setRole:0];  // equal to the stored 0: nothing
  [profile setLevel:3];
  [profile setCoreAllowType:0];  // recorded although unchanged
  [profile setCoreAllowType:5];
  [profile setUserID:@"alice"];  // only names the user
  EXPECT_EQ(Items([profile getModifyItemList]),
            (std::vector<std::string>{"Tag_Profile_IM_AllowType=AllowType_Type_DenyAny",
                                      "Tag_Profile_IM_Gender=Gender_Type_Unknown", "Tag_Profile_IM_Level=3",
                                      "Tag_Profile_IM_Nick=Al", "Tag_Profile_IM_SelfSignature="}));
}

TEST(KEVRelationshipHolderTest, CustomFieldsAreStoredAndRecordedWithTheirPrefix) {
  KEVUserFullInfo* profile = [[[KEVUserFullInfo alloc] init] autorelease];
  [profile setNickName:@"Al"];
  NSMutableDictionary* first = [NSMutableDictionary dictionary];
  [first setObject:Bytes("1") forKey:@"a"];
  [first setObject:Bytes("2") forKey:@"Tag_Profile_Custom_b"];
  [profile setCustomStringInfo:first];
  EXPECT_EQ(Items([profile getModifyItemList]),
            (std::vector<std::string>{"Tag_Profile_Custom_a=1", "Tag_Profile_Custom_b=2", "Tag_Profile_IM_Nick=Al"}));
  EXPECT_NE([[profile customStringInfo] objectForKey:@"Tag_Profile_Custom_a"], nil);
  EXPECT_EQ([[profile customStringInfo] objectForKey:@"a"], nil);
  // A second set replaces the custom items only; handing the holder its
  // own dictionary keeps the entries.
  [profile setCustomStringInfo:[NSMutableDictionary dictionaryWithObject:Bytes("3") forKey:@"c"]];
  [profile setCustomStringInfo:[profile customStringInfo]];
  EXPECT_EQ(Items([profile getModifyItemList]),
            (std::vector<std::string>{"Tag_Profile_Custom_c=3", "Tag_Profile_IM_Nick=Al"}));
  EXPECT_EQ([[profile customStringInfo] count], 1u);

  KEVFriendInfo* friend_info = [[[KEVFriendInfo alloc] init] autorelease];
  [friend_info setFriendRemark:@"Bobby"];
  [friend_info setFriendRemark:@"Bobby"];
  [friend_info setFriendGroups:[NSMutableArray arrayWithObject:@"work"]];  // records nothing
  [friend_info setFriendCustomInfo:[NSMutableDictionary dictionaryWithObject:Bytes("x") forKey:@"k"]];
  EXPECT_EQ(Items([friend_info getModifyItemList]),
            (std::vector<std::string>{"Tag_SNS_Custom_k=x", "Tag_SNS_IM_Remark=Bobby"}));
}

TEST(KEVRelationshipHolderTest, EngineRecordsConvertWithoutChangesAndWithoutPrefixes) {
  im::FriendInfo record;
  record.user_id = "bob";
  record.nick_name = "Bob";
  record.remark = "B";
  record.add_time = 77;
  record.friend_groups = {"a", "", "b"};
  record.custom_info_string = {{"Tag_Profile_Custom_x", "1"}, {"y", "2"}, {"", "3"}};
  record.friend_custom_info_string = {{"Tag_SNS_Custom_z", "4"}};
  KEVFriendInfo* holder = [[[KEVFriendInfo alloc] initWithNativeInfo:&record] autorelease];
  EXPECT_TRUE([holder getModifyItemList].empty());
  EXPECT_TRUE([[holder userFullInfo] getModifyItemList].empty());
  NSArray* groups = [NSArray arrayWithObjects:@"a", @"b", nil];
  EXPECT_TRUE([[holder friendGroups] isEqualToArray:groups]);
  EXPECT_TRUE([[[[holder userFullInfo] customStringInfo] allKeys] containsObject:@"x"]);
  EXPECT_TRUE([[[[holder userFullInfo] customStringInfo] allKeys] containsObject:@"y"]);
  EXPECT_EQ([[[holder userFullInfo] customStringInfo] count], 2u);
  EXPECT_NE([[holder friendCustomInfo] objectForKey:@"z"], nil);

  // The setter-built conversion (used for revokers) records every text
  // field (an empty one as nil, which always records), the allow type and
  // the custom entries, whose keys keep or gain the prefix.
  KEVUserFullInfo* revoker = [KEVConvert convertToOCUserInfo:record];
  EXPECT_EQ(Items([revoker getModifyItemList]),
            (std::vector<std::string>{"Tag_Profile_Custom_x=1", "Tag_Profile_Custom_y=2",
                                      "Tag_Profile_IM_AllowType=AllowType_Type_AllowAny", "Tag_Profile_IM_Image=",
                                      "Tag_Profile_IM_Nick=Bob", "Tag_Profile_IM_SelfSignature="}));

  V2KEVFriendInfo* view = [[[V2KEVFriendInfo alloc] initWithFriendInfo:holder] autorelease];
  EXPECT_EQ([view friendAddTime], 77u);
  EXPECT_NE([view userFullInfo], [view userFullInfo]);  // a new wrapper per call
  EXPECT_TRUE([[[view userFullInfo] nickName] isEqualToString:@"Bob"]);
  // Setting the remark it already holds records nothing; a new one does.
  [view setFriendRemark:@"B"];
  EXPECT_TRUE([holder getModifyItemList].empty());
  [view setFriendRemark:@"Bee"];
  EXPECT_EQ([holder getModifyItemList].size(), 1u);
}

TEST(KEVRelationshipHolderTest, ApplicationTypesAndSignalingActionsMapByTheirTables) {
  EXPECT_EQ([[[[KEVFriendApplication alloc] init] autorelease] type], 3);
  for (int32_t engine : {0, 9}) {
    im::FriendApplication application;
    application.type = engine;
    KEVFriendApplication* holder = [KEVConvert convertToOCFriendApplication:application];
    EXPECT_EQ([[[[V2KEVFriendApplication alloc] initWithFriendApplication:holder] autorelease] type], 3) << engine;
  }
  const struct {
    NSInteger in;
    int32_t native_friend_type;
    int32_t native_application_type;
  } types[] = {{1, 1, 1}, {2, 2, 2}, {3, 2, 3}, {0, 2, 0}, {7, 2, 0}};
  for (const auto& t : types) {
    EXPECT_EQ([KEVConvert convertToNativeFriendType:t.in], t.native_friend_type) << t.in;
    EXPECT_EQ([KEVConvert convertToNativeFriendApplicationType:t.in], t.native_application_type) << t.in;
  }
  EXPECT_EQ([KEVConvert convertToOCRelationType:0], 0);
  EXPECT_EQ([KEVConvert convertToOCRelationType:3], 3);
  EXPECT_EQ([KEVConvert convertToOCRelationType:4], 0);

  V2KEVSignalingInfo* info = [[[V2KEVSignalingInfo alloc] init] autorelease];
  EXPECT_NE([[info getSignalingInfo] inviteeList], nil);
  EXPECT_EQ([[info inviteeList] count], 0u);
  for (int32_t raw : {0, 6}) {
    [[info getSignalingInfo] setActionType:raw];
    EXPECT_EQ([info actionType], 1) << raw;
  }
  [info setActionType:9];
  EXPECT_EQ([[info getSignalingInfo] actionType], 0);
  [info setActionType:4];
  EXPECT_EQ([[info getSignalingInfo] actionType], 4);
  [info setInviteeList:[NSMutableArray arrayWithObject:@"bob"]];
  [[info inviteeList] addObject:@"carol"];  // a copy: the object keeps its list
  EXPECT_EQ([[info inviteeList] count], 1u);
}

TEST(KEVRelationshipHolderTest, SignalingRecordsConvertBothWaysWithEmptyDataAsNil) {
  im::SignalingInfo record;
  record.invite_id = "i1";
  record.inviter = "alice";
  record.invitee_list = {"bob", "carol"};
  record.timeout = 30;
  record.action_type = 3;
  KEVSignalingInfo* holder = [KEVConvert convertToOCSignalingInfo:&record];
  EXPECT_EQ([holder data], nil);
  EXPECT_EQ([holder groupID], nil);
  EXPECT_EQ([[holder inviteeList] count], 2u);
  im::SignalingInfo back = [KEVConvert convertToNativeSignalInfo:holder];
  EXPECT_EQ(back.invite_id, "i1");
  EXPECT_EQ(back.data, "");
  EXPECT_EQ(back.invitee_list, (std::vector<std::string>{"bob", "carol"}));
  EXPECT_EQ(back.timeout, 30u);
  EXPECT_EQ(back.action_type, 3);
  EXPECT_EQ(back.message, nullptr);
}

TEST(KEVRelationshipHolderTest, DescriptionsListTheirProperties) {
  V2KEVFriendOperationResult* result = [[[V2KEVFriendOperationResult alloc] init] autorelease];
  [result setUserID:@"bob"];
  [result setResultCode:30001];
  const std::string text = [[result description] UTF8String];
  EXPECT_EQ(text.rfind("V2KEVFriendOperationResult:<", 0), 0u) << text;
  for (const char* part : {"userID:bob", "resultCode:30001", "resultInfo:(null)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  // A push token is a device credential: its length is shown, never its bytes.
  V2KEVAPNSConfig* config = [[[V2KEVAPNSConfig alloc] init] autorelease];
  [config setToken:[NSData dataWithBytes:"\xab\xcd" length:2]];
  const std::string shown = [[config description] UTF8String];
  EXPECT_NE(shown.find("token:2 bytes"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("abcd"), std::string::npos) << shown;
}

}  // namespace
