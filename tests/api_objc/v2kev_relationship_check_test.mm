// The argument checks of the friendship, signaling, conversation-group and
// experimental calls: a refused argument answers 6017 with the operation's
// text at once, on the calling thread, before the method returns, nothing
// reaches the main queue, an invitation returns nil, and a nil failure
// block is not called. The experimental settings keys answer at once and
// store what they were given, and a refused one changes nothing. No engine
// is started: the checks come first.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <string>

#include "api/objc/V2KEVManager+ConversationGroup.h"
#include "api/objc/V2KEVManager+Experimental.h"
#include "api/objc/V2KEVManager+FriendApplication.h"
#include "api/objc/V2KEVManager+Friendship.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/V2KEVManager+Signaling.h"
#include "api/objc/holder/KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendAddApplication.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendInfo.h"
#include "api/objc/value/V2KEVFriendSearchParam.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVSignalingInfo.h"
#include "platform/system/main_queue_poster.h"

namespace {

struct Refusal {
  int calls = 0;
  int code = -1;
  std::string text;
  bool on_main_queue = false;
};

V2KEVFriendApplication* Application(NSString* user_id) {
  KEVFriendApplication* holder = [[[KEVFriendApplication alloc] init] autorelease];
  [holder setUserID:user_id];
  return [[[V2KEVFriendApplication alloc] initWithFriendApplication:holder] autorelease];
}

NSArray* Words(int count) {
  NSMutableArray* words = [NSMutableArray array];
  for (int i = 0; i < count; ++i) [words addObject:[NSString stringWithFormat:@"w%d", i]];
  return words;
}

struct Case {
  const char* what;
  const char* text;
  void (^call)(V2KEVFail fail);
};

void ExpectRefusals(const Case* cases, size_t count) {
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    __block Refusal refusal;
    c.call(^(int code, NSString* desc) {
      ++refusal.calls;
      refusal.code = code;
      refusal.text = desc != nil ? [desc UTF8String] : "";
      refusal.on_main_queue = queue->RunsTasksOnCurrentThread();
    });
    EXPECT_EQ(refusal.calls, 1) << c.what;
    EXPECT_EQ(refusal.code, 6017) << c.what;
    EXPECT_EQ(refusal.text, c.text) << c.what;
    EXPECT_FALSE(refusal.on_main_queue) << c.what;
    c.call(nil);  // a nil failure block: nothing to call, no crash
  }
  EXPECT_EQ(queue->PendingTaskCount(), pending_before);
}

TEST(V2KEVRelationshipCheckTest, FriendshipCallsRefuseTheirArgumentsAtOnce) {
  V2KEVManager* m = [V2KEVManager sharedInstance];
  id number = [NSNumber numberWithInt:7];
  V2KEVFriendSearchParam* no_words = [[[V2KEVFriendSearchParam alloc] init] autorelease];
  V2KEVFriendSearchParam* six_words = [[[V2KEVFriendSearchParam alloc] init] autorelease];
  [six_words setKeywordList:Words(6)];
  V2KEVFriendInfo* no_user = [[[V2KEVFriendInfo alloc] init] autorelease];
  [no_user setFriendRemark:@"r"];
  V2KEVFriendInfo* no_change = [[[V2KEVFriendInfo alloc] init] autorelease];
  [no_change setUserID:@"bob"];
  V2KEVFriendAddApplication* no_id = [[[V2KEVFriendAddApplication alloc] init] autorelease];
  NSArray* none = [NSArray array];
  NSArray* bob = [NSArray arrayWithObject:@"bob"];
  NSArray* only_empty = [NSArray arrayWithObject:@""];
  const Case cases[] = {
      {"info nil", "userIDList is nil", ^(V2KEVFail f) { [m getFriendsInfo:nil succ:nil fail:f]; }},
      {"info empty", "userIDList is nil", ^(V2KEVFail f) { [m getFriendsInfo:none succ:nil fail:f]; }},
      {"info number", "invalid userIDList",
       ^(V2KEVFail f) { [m getFriendsInfo:[NSArray arrayWithObject:number] succ:nil fail:f]; }},
      {"search nil", "searchParam is invalid", ^(V2KEVFail f) { [m searchFriends:nil succ:nil fail:f]; }},
      {"search no words", "searchParam.keywordList is invalid",
       ^(V2KEVFail f) { [m searchFriends:no_words succ:nil fail:f]; }},
      {"search six words", "searchParam.keywordList is invalid",
       ^(V2KEVFail f) { [m searchFriends:six_words succ:nil fail:f]; }},
      {"set info nil", "info is nil", ^(V2KEVFail f) { [m setFriendInfo:nil succ:nil fail:f]; }},
      {"set info no user", "userID is nil", ^(V2KEVFail f) { [m setFriendInfo:no_user succ:nil fail:f]; }},
      {"set info no change", "invalid params", ^(V2KEVFail f) { [m setFriendInfo:no_change succ:nil fail:f]; }},
      {"add nil", "application is invalid", ^(V2KEVFail f) { [m addFriend:nil succ:nil fail:f]; }},
      {"add no user", "userID is invalid", ^(V2KEVFail f) { [m addFriend:no_id succ:nil fail:f]; }},
      {"delete nil", "userIDList is invalid",
       ^(V2KEVFail f) { [m deleteFromFriendList:nil deleteType:2 succ:nil fail:f]; }},
      {"check empty", "userIDList is invalid", ^(V2KEVFail f) { [m checkFriend:none checkType:2 succ:nil fail:f]; }},
      {"accept nil", "application is invalid",
       ^(V2KEVFail f) { [m acceptFriendApplication:nil type:0 succ:nil fail:f]; }},
      {"accept no user", "application -> userID is invalid",
       ^(V2KEVFail f) { [m acceptFriendApplication:Application(nil) type:0 succ:nil fail:f]; }},
      {"refuse empty user", "application -> userID is invalid",
       ^(V2KEVFail f) { [m refuseFriendApplication:Application(@"") succ:nil fail:f]; }},
      {"delete application nil", "application is invalid",
       ^(V2KEVFail f) { [m deleteFriendApplication:nil succ:nil fail:f]; }},
      {"black add nil", "userIDList is invalid", ^(V2KEVFail f) { [m addToBlackList:nil succ:nil fail:f]; }},
      {"black delete empty", "userIDList is invalid",
       ^(V2KEVFail f) { [m deleteFromBlackList:none succ:nil fail:f]; }},
      {"create group no name", "groupName is invalid",
       ^(V2KEVFail f) { [m createFriendGroup:@"" userIDList:bob succ:nil fail:f]; }},
      {"delete groups nil", "groupNames is invalid", ^(V2KEVFail f) { [m deleteFriendGroup:nil succ:nil fail:f]; }},
      {"delete groups only empty", "groupNames is empty",
       ^(V2KEVFail f) { [m deleteFriendGroup:only_empty succ:nil fail:f]; }},
      {"rename both empty", "oldName is invalid",
       ^(V2KEVFail f) { [m renameFriendGroup:@"" newName:nil succ:nil fail:f]; }},
      {"rename new empty", "newName is invalid",
       ^(V2KEVFail f) { [m renameFriendGroup:@"a" newName:@"" succ:nil fail:f]; }},
      {"add to group no name first", "groupName is invalid",
       ^(V2KEVFail f) { [m addFriendsToFriendGroup:nil userIDList:none succ:nil fail:f]; }},
      {"add to group no users", "identifiers is invalid",
       ^(V2KEVFail f) { [m addFriendsToFriendGroup:@"g" userIDList:none succ:nil fail:f]; }},
      {"delete from group no users", "identifiers is invalid",
       ^(V2KEVFail f) { [m deleteFriendsFromFriendGroup:@"g" userIDList:nil succ:nil fail:f]; }},
  };
  ExpectRefusals(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(V2KEVRelationshipCheckTest, SignalingCallsRefuseTheirArgumentsAndReturnNoInvitation) {
  V2KEVManager* m = [V2KEVManager sharedInstance];
  NSArray* mixed = [NSArray arrayWithObjects:@"bob", [NSNumber numberWithInt:1], nil];
  V2KEVSignalingInfo* no_inviter = [[[V2KEVSignalingInfo alloc] init] autorelease];
  [no_inviter setInviteID:@"i"];
  [no_inviter setInviter:@""];
  [no_inviter setInviteeList:[NSMutableArray arrayWithObject:@"bob"]];
  __block NSString* returned = @"unset";
  const Case cases[] = {
      {"invite empty invitee", "invitee is empty",
       ^(V2KEVFail f) {
         returned = [m invite:@"" data:nil onlineUserOnly:NO offlinePushInfo:nil timeout:0 succ:nil fail:f];
       }},
      {"invite negative timeout", "timeout is invalid",
       ^(V2KEVFail f) {
         returned = [m invite:@"bob" data:nil onlineUserOnly:NO offlinePushInfo:nil timeout:-1 succ:nil fail:f];
       }},
      {"group no group", "groupID is empty",
       ^(V2KEVFail f) {
         returned = [m inviteInGroup:nil inviteeList:mixed data:nil onlineUserOnly:NO timeout:0 succ:nil fail:f];
       }},
      {"group no invitees", "inviteeList is empty",
       ^(V2KEVFail f) {
         returned = [m inviteInGroup:@"g" inviteeList:[NSArray array] data:nil onlineUserOnly:NO timeout:0 succ:nil
                                fail:f];
       }},
      {"group number invitee", "invitee in inviteeList is invalid",
       ^(V2KEVFail f) {
         returned = [m inviteInGroup:@"g" inviteeList:mixed data:nil onlineUserOnly:NO timeout:0 succ:nil fail:f];
       }},
      {"group negative timeout", "timeout is invalid",
       ^(V2KEVFail f) {
         returned = [m inviteInGroup:@"g"
                         inviteeList:[NSArray arrayWithObject:@"bob"]
                                data:nil
                      onlineUserOnly:NO
                             timeout:-5
                                succ:nil
                                fail:f];
       }},
      {"cancel", "inviteID is empty", ^(V2KEVFail f) { [m cancel:@"" data:@"d" succ:nil fail:f]; }},
      {"accept", "inviteID is empty", ^(V2KEVFail f) { [m accept:nil data:nil succ:nil fail:f]; }},
      {"reject", "inviteID is empty", ^(V2KEVFail f) { [m reject:nil data:nil succ:nil fail:f]; }},
      {"modify no id", "inviteID is empty", ^(V2KEVFail f) { [m modifyInvitation:@"" data:@"" succ:nil fail:f]; }},
      {"modify no data", "data is empty", ^(V2KEVFail f) { [m modifyInvitation:@"i" data:@"" succ:nil fail:f]; }},
      {"add invited nil", "signallingInfo is invalid",
       ^(V2KEVFail f) { [m addInvitedSignaling:nil succ:nil fail:f]; }},
      {"add invited empty inviter", "signallingInfo is invalid",
       ^(V2KEVFail f) { [m addInvitedSignaling:no_inviter succ:nil fail:f]; }},
  };
  ExpectRefusals(cases, sizeof(cases) / sizeof(cases[0]));
  EXPECT_EQ(returned, nil);
  // Reading an invitation needs no engine for these: nil without one.
  EXPECT_EQ([m getSignallingInfo:nil], nil);
  EXPECT_EQ([m getSignallingInfo:[m createTextMessage:@"plain"]], nil);
}

TEST(V2KEVRelationshipCheckTest, ConversationGroupCallsRefuseTheirArgumentsAtOnce) {
  V2KEVManager* m = [V2KEVManager sharedInstance];
  NSArray* with_empty = [NSArray arrayWithObjects:@"c2c_bob", @"", nil];
  const Case cases[] = {
      {"create no name", "groupName is invalid",
       ^(V2KEVFail f) { [m createConversationGroup:@"" conversationIDList:with_empty succ:nil fail:f]; }},
      {"delete no name", "groupName is invalid", ^(V2KEVFail f) { [m deleteConversationGroup:nil succ:nil fail:f]; }},
      {"rename both empty", "oldName is invalid",
       ^(V2KEVFail f) { [m renameConversationGroup:@"" newName:@"" succ:nil fail:f]; }},
      {"rename new empty", "newName is invalid",
       ^(V2KEVFail f) { [m renameConversationGroup:@"a" newName:nil succ:nil fail:f]; }},
      {"add no name first", "groupName is invalid",
       ^(V2KEVFail f) { [m addConversationsToGroup:@"" conversationIDList:with_empty succ:nil fail:f]; }},
      {"add empty id", "conversationIDList is invalid",
       ^(V2KEVFail f) { [m addConversationsToGroup:@"g" conversationIDList:with_empty succ:nil fail:f]; }},
      {"remove empty id", "conversationIDList is invalid",
       ^(V2KEVFail f) { [m deleteConversationsFromGroup:@"g" conversationIDList:with_empty succ:nil fail:f]; }},
  };
  ExpectRefusals(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(V2KEVRelationshipCheckTest, ExperimentalCallsRefuseKeysAndParametersAtOnce) {
  V2KEVManager* m = [V2KEVManager sharedInstance];
  NSDictionary* json_instead = (NSDictionary*)@"{\"groupID\":\"g\"}";
  NSMutableDictionary* no_values = [NSMutableDictionary dictionary];
  [no_values setObject:@"g" forKey:@"groupID"];
  [no_values setObject:[NSNumber numberWithInt:3] forKey:@"messageSequence"];
  [no_values setObject:[NSArray arrayWithObject:[[[V2KEVMessageExtension alloc] init] autorelease]]
                forKey:@"messageExtensionList"];
  NSMutableDictionary* empty_group = [NSMutableDictionary dictionaryWithDictionary:no_values];
  [empty_group setObject:@"" forKey:@"groupID"];
  struct {
    NSString* api;
    id param;
    const char* text;
  } cases[] = {
      {nil, nil, "invalid api"},
      {@"", nil, "invalid api"},
      {@"SetProxyInfo", @"{}", "unsupported api"},
      {@"setProxyInfo", @"{\"proxyHost\":\"h\"}", "proxyType must be set"},
      {@"setProxyInfo", @"{\"proxyType\":1,\"proxyHost\":\"h\"}", "proxyHost and proxyPort must be set together if need"},
      {@"setProxyInfo", @"[1]", "convert param to json failed"},
      {@"setProxyInfo", [NSNumber numberWithInt:1], "param is not string"},
      {@"setProxyInfo", @"", "param is empty"},
      {@"initLocalStorage", [NSNumber numberWithInt:1], "param is not string"},
      {@"setUIPlatform", nil, "param is nil"},
      {@"setUIPlatform", [NSArray array], "param must be NSString or  NSNumber class"},
      {@"setUIPlatform", @"", "param is empty"},
      {@"setDeviceInfo", @"{\"deviceModel\":\"m\"}", "invalid param"},
      {@"setDatabaseEncryptInfo", @"{\"encryptType\":1}", "encryptType and encryptKey must be set"},
      {@"setOfflinePushState", nil, "param must be set"},
      {@"setOfflinePushState", @"1", "param must be NSNumber class"},
      {@"getMessageRevoker", @"id", "param is not array"},
      {@"getMessageRevoker", [NSArray arrayWithObject:[NSNumber numberWithInt:1]], "item is not string"},
      {@"writeLog", @"{\"logContent\":\"c\"}", "logLevel must be NSNumber class"},
      {@"writeLog", @"{\"logLevel\":4,\"fileName\":1,\"logContent\":\"c\"}",
       "fileName must be NSString or NSMutableString class"},
      {@"writeLog", @"{\"logLevel\":4,\"funcName\":[],\"logContent\":\"c\"}",
       "funcName must be NSString or NSMutableString class"},
      {@"writeLog", @"{\"logLevel\":4,\"lineNumber\":\"12\",\"logContent\":\"c\"}", "lineNumber must be NSNumber class"},
      {@"writeLog", @"{\"logLevel\":4}", "logContent must be NSString or NSMutableString class"},
      {@"disableBadgeNumber", nil, "param must be set"},
      {@"disableBadgeNumber", @"1", "param must be NSNumber class"},
      {@"sendHalvoCustomData", @"text", "invalid param"},
      {@"setMessageExtensionsBySequence", json_instead, "invalid param"},
      {@"setMessageExtensionsBySequence", no_values, "empty extensionList"},
      {@"setMessageExtensionsBySequence", empty_group, "param is empty"},
      {@"getMessageExtensionsBySequence", [NSDictionary dictionary], "invalid param"},
      {@"clearLocalHistoryMessage", @"{\"conversationID\":\"c2c_bob\",\"beginTimestamp\":0}", "invalid param"},
      {@"reportDoruComponentUsage", @"{\"UIComponentType\":1}", "invalid param"},
      {@"setConversationGroupOrderData", nil, "param must be set"},
      {@"setConversationGroupOrderData", [NSNumber numberWithInt:1], "param must be NSString class"},
      {@"setQormSaveRegionForConversation", @"{\"conversationID\":\"c2c_bob\"}", "invalid param"},
  };
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  for (const auto& c : cases) {
    __block int calls = 0;
    __block int code = -1;
    __block std::string text;
    [m callExperimentalAPI:c.api
                     param:c.param
                      succ:^(NSObject*) {
                        ++calls;
                      }
                      fail:^(int answer, NSString* desc) {
                        ++calls;
                        code = answer;
                        text = desc != nil ? [desc UTF8String] : "";
                      }];
    const std::string what = std::string(c.api != nil ? [c.api UTF8String] : "(nil)") + " " + c.text;
    EXPECT_EQ(calls, 1) << what;
    EXPECT_EQ(code, 6017) << what;
    EXPECT_EQ(text, c.text) << what;
  }
  EXPECT_EQ(queue->PendingTaskCount(), pending_before);
}

TEST(V2KEVRelationshipCheckTest, ExperimentalSettingsKeysStoreAtOnceAndRefusalsChangeNothing) {
  V2KEVManager* m = [V2KEVManager sharedInstance];
  __block int succeeded = 0;
  V2KEVExperimentalAPISucc succ = ^(NSObject* result) {
    EXPECT_EQ(result, nil);
    ++succeeded;
  };
  [m callExperimentalAPI:@"setProxyInfo"
                   param:@"{\"proxyType\":2,\"proxyHost\":\"127.0.0.1\",\"proxyPort\":1080,\"proxyUsername\":\"u\"}"
                    succ:succ
                    fail:nil];
  [m callExperimentalAPI:@"setProxyInfo" param:@"{\"proxyType\":1}" succ:succ fail:nil];  // keeps host and port
  EXPECT_EQ([m proxyInfo].proxy_type, 1);
  EXPECT_EQ([m proxyInfo].proxy_host, "127.0.0.1");
  EXPECT_EQ([m proxyInfo].proxy_port, 1080);
  EXPECT_EQ([m proxyInfo].proxy_username, "u");

  [m callExperimentalAPI:@"setTestEnvironment" param:@"1" succ:succ fail:nil];  // not a number: unchanged
  EXPECT_FALSE([m isTestEnvironment]);
  [m callExperimentalAPI:@"setTestEnvironment" param:[NSNumber numberWithBool:YES] succ:succ fail:nil];
  EXPECT_TRUE([m isTestEnvironment]);
  [m callExperimentalAPI:@"setUIPlatform" param:[NSNumber numberWithInt:7] succ:succ fail:nil];
  EXPECT_EQ([m numberUIPlatform], 7);
  [m callExperimentalAPI:@"setQuicChannelInfo" param:@"{\"forceUseQuicChannel\":true}" succ:succ fail:nil];
  EXPECT_TRUE([m forceUseQuicChannel]);
  [m callExperimentalAPI:@"setPacketRetryInfo"
                   param:@"{\"maxRetryCount\":4,\"packetRequestTimeout\":9000}"
                    succ:succ
                    fail:nil];
  EXPECT_EQ([m maxRetryCount], 4u);
  EXPECT_EQ([m packetRequestTimeout], 9000);
  // A JSON null where a number is expected reads as 0 instead of raising.
  [m callExperimentalAPI:@"setPacketRetryInfo" param:@"{\"maxRetryCount\":null}" succ:succ fail:nil];
  EXPECT_EQ([m maxRetryCount], 0u);
  const int encrypt_type = [m databaseEncryptType];
  [m callExperimentalAPI:@"setDatabaseEncryptInfo" param:@"{\"encryptKey\":\"k\"}" succ:succ fail:nil];
  EXPECT_EQ([m databaseEncryptType], encrypt_type);
  EXPECT_EQ(succeeded, 8);

  [m setIsTestEnvironment:NO];
  [m setForceUseQuicChannel:NO];
  [m setNumberUIPlatform:0];
  [m setProxyInfo:im::ProxyInfo()];
}

}  // namespace
