// The argument checks of the group operations: a refused argument answers
// 6017 with the operation's text at once, on the calling thread, before the
// method returns, and nothing reaches the engine or the main queue; a nil
// failure block is not called. No engine is started: the checks come first.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <Block.h>

#include <functional>
#include <memory>
#include <string>

#include "api/objc/V2KEVManager+Group.h"
#include "api/objc/V2KEVManager+GroupApplication.h"
#include "api/objc/V2KEVManager+GroupAttribute.h"
#include "api/objc/V2KEVManager+GroupBasics.h"
#include "api/objc/V2KEVManager+GroupMember.h"
#include "api/objc/V2KEVManager+GroupTopic.h"
#include "api/objc/V2KEVManager+User.h"
#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVEngineObserver.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/V2KEVManager.h"
#include "api/objc/value/V2KEVGroupChangeInfo.h"
#include "api/objc/value/V2KEVGroupApplication.h"
#include "api/objc/value/V2KEVGroupInfo.h"
#include "api/objc/value/V2KEVGroupMemberFullInfo.h"
#include "api/objc/value/V2KEVGroupMemberSearchParam.h"
#include "api/objc/value/V2KEVGroupSearchParam.h"
#include "api/objc/value/V2KEVTopicInfo.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_objc/main_queue_drain.h"

// Counts the group information changes it hears.
@interface RenameCounter : NSObject <V2KEVGroupListener> {
 @public
  int calls;
  std::string last;
}
@end

@implementation RenameCounter
- (void)onGroupInfoChanged:(NSString*)groupID changeInfoList:(NSArray*)changeInfoList {
  ++calls;
  last = [[[changeInfoList firstObject] value] UTF8String];
}
@end

namespace {

struct GroupRefusal {
  int calls = 0;
  int code = -1;
  std::string text;
  bool on_main_queue = false;

  void Note(int answer_code, NSString* desc) {
    ++calls;
    code = answer_code;
    text = desc != nil ? [desc UTF8String] : "";
    on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
  }
};

NSArray* Array(id first, id second = nil) { return [NSArray arrayWithObjects:first, second, nil]; }

TEST(V2KEVGroupOperationCheckTest, RefusedArgumentsAnswer6017AtOnce) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  id number = [NSNumber numberWithInt:7];
  NSArray* none = [NSArray array];
  V2KEVGroupInfo* nameless = [[[V2KEVGroupInfo alloc] init] autorelease];
  [nameless setGroupType:GroupType_Work];
  V2KEVGroupInfo* typeless = [[[V2KEVGroupInfo alloc] init] autorelease];
  [typeless setGroupName:@"team"];
  V2KEVGroupInfo* unchanged = [[[V2KEVGroupInfo alloc] init] autorelease];
  [unchanged setGroupID:@"g"];
  V2KEVGroupInfo* without_id = [[[V2KEVGroupInfo alloc] init] autorelease];
  [without_id setGroupName:@"renamed"];
  V2KEVGroupSearchParam* no_keywords = [[[V2KEVGroupSearchParam alloc] init] autorelease];
  V2KEVGroupSearchParam* six_keywords = [[[V2KEVGroupSearchParam alloc] init] autorelease];
  [six_keywords setKeywordList:[NSArray arrayWithObjects:@"1", @"2", @"3", @"4", @"5", @"6", nil]];
  V2KEVGroupMemberSearchParam* member_search = [[[V2KEVGroupMemberSearchParam alloc] init] autorelease];
  [member_search setKeywordList:none];
  V2KEVGroupMemberFullInfo* untouched_member = [[[V2KEVGroupMemberFullInfo alloc] init] autorelease];
  [untouched_member setUserID:@"bob"];
  [untouched_member setJoinTime:1];
  // Custom info of another class: each setter keeps it out at once (a
  // number used to raise there, an array when the object was sent).
  V2KEVGroupInfo* array_custom = [[[V2KEVGroupInfo alloc] init] autorelease];
  [array_custom setGroupID:@"g"];
  [array_custom setGroupName:@"team"];
  [array_custom setGroupType:GroupType_Work];
  [array_custom setCustomInfo:(NSDictionary*)Array(@"k")];
  V2KEVGroupInfo* number_custom = [[[V2KEVGroupInfo alloc] init] autorelease];
  [number_custom setGroupID:@"g"];
  [number_custom setCustomInfo:(NSDictionary*)number];
  V2KEVGroupMemberFullInfo* array_member = [[[V2KEVGroupMemberFullInfo alloc] init] autorelease];
  [array_member setUserID:@"bob"];
  [array_member setCustomInfo:(NSDictionary*)Array(@"k")];
  V2KEVGroupMemberFullInfo* number_member = [[[V2KEVGroupMemberFullInfo alloc] init] autorelease];
  [number_member setUserID:@"bob"];
  [number_member setCustomInfo:(NSDictionary*)number];

  using Call = std::function<void(V2KEVFail)>;
  struct {
    const char* what;
    Call call;
    const char* text;
  } cases[] = {
      // Basics.
      {"create, nil type",
       [&](V2KEVFail f) { [manager createGroup:nil groupID:nil groupName:@"n" succ:nil fail:f]; },
       "invalid groupType"},
      {"create, nil name",
       [&](V2KEVFail f) { [manager createGroup:@"Work" groupID:@"g" groupName:nil succ:nil fail:f]; },
       "invalid groupName"},
      {"join, empty ID", [&](V2KEVFail f) { [manager joinGroup:@"" msg:nil succ:nil fail:f]; }, "invalid groupID"},
      {"quit, number ID", [&](V2KEVFail f) { [manager quitGroup:number succ:nil fail:f]; }, "invalid groupID"},
      {"dismiss, nil", [&](V2KEVFail f) { [manager dismissGroup:nil succ:nil fail:f]; }, "invalid groupID"},
      {"users, nil", [&](V2KEVFail f) { [manager getUsersInfo:nil succ:nil fail:f]; }, "userIDList is nil"},
      {"users, number first", [&](V2KEVFail f) { [manager getUsersInfo:Array(number, @"bob") succ:nil fail:f]; },
       "invalid userIDList"},
      {"users, empty", [&](V2KEVFail f) { [manager getUsersInfo:none succ:nil fail:f]; }, "empty userIDList"},
      {"users, only empty IDs", [&](V2KEVFail f) { [manager getUsersInfo:Array(@"", @"") succ:nil fail:f]; },
       "empty userIDList"},
      {"subscribe, empty", [&](V2KEVFail f) { [manager subscribeUserInfo:none succ:nil fail:f]; },
       "userIDList is invalid"},
      {"unsubscribe, a number inside",
       [&](V2KEVFail f) { [manager unsubscribeUserInfo:Array(@"bob", number) succ:nil fail:f]; },
       "userIDList is invalid"},
      {"own profile, nothing set",
       [&](V2KEVFail f) { [manager setSelfInfo:[[[V2KEVUserFullInfo alloc] init] autorelease] succ:nil fail:f]; },
       "invalid params"},
      {"own profile, nil", [&](V2KEVFail f) { [manager setSelfInfo:nil succ:nil fail:f]; }, "invalid params"},
      {"status, empty list", [&](V2KEVFail f) { [manager getUserStatus:none succ:nil fail:f]; },
       "userIDList is invalid"},
      {"status, nil", [&](V2KEVFail f) { [manager setSelfStatus:nil succ:nil fail:f]; }, "status is invalid"},
      {"status subscribe, nil", [&](V2KEVFail f) { [manager subscribeUserStatus:nil succ:nil fail:f]; },
       "userIDList is invalid"},
      {"status unsubscribe, a number inside",
       [&](V2KEVFail f) { [manager unsubscribeUserStatus:Array(@"bob", number) succ:nil fail:f]; },
       "userIDList is invalid"},
      // Groups.
      {"create with info, nil", [&](V2KEVFail f) { [manager createGroup:nil memberList:nil succ:nil fail:f]; },
       "invalid info"},
      {"create with info, no name", [&](V2KEVFail f) { [manager createGroup:nameless memberList:nil succ:nil fail:f]; },
       "invalid groupName"},
      {"create with info, no type", [&](V2KEVFail f) { [manager createGroup:typeless memberList:nil succ:nil fail:f]; },
       "invalid groupType"},
      {"groups info, nil", [&](V2KEVFail f) { [manager getGroupsInfo:nil succ:nil fail:f]; }, "groupIDList is nil"},
      {"groups info, number first", [&](V2KEVFail f) { [manager getGroupsInfo:Array(number) succ:nil fail:f]; },
       "invalid groupIDList"},
      {"groups info, empty", [&](V2KEVFail f) { [manager getGroupsInfo:none succ:nil fail:f]; }, "empty groupIDList"},
      {"search, nil", [&](V2KEVFail f) { [manager searchGroups:nil succ:nil fail:f]; }, "searchParam is invalid"},
      {"search, no keywords", [&](V2KEVFail f) { [manager searchGroups:no_keywords succ:nil fail:f]; },
       "keywordList is invalid"},
      {"search, six keywords", [&](V2KEVFail f) { [manager searchGroups:six_keywords succ:nil fail:f]; },
       "keywordList is invalid"},
      {"set info, nil", [&](V2KEVFail f) { [manager setGroupInfo:nil succ:nil fail:f]; }, "null info"},
      {"set info, no ID", [&](V2KEVFail f) { [manager setGroupInfo:without_id succ:nil fail:f]; }, "invalid groupID"},
      {"set info, nothing changed", [&](V2KEVFail f) { [manager setGroupInfo:unchanged succ:nil fail:f]; },
       "invalid group info"},
      {"set info, array custom info", [&](V2KEVFail f) { [manager setGroupInfo:array_custom succ:nil fail:f]; },
       "invalid customInfo"},
      {"set info, number custom info", [&](V2KEVFail f) { [manager setGroupInfo:number_custom succ:nil fail:f]; },
       "invalid customInfo"},
      {"create with info, array custom info",
       [&](V2KEVFail f) { [manager createGroup:array_custom memberList:nil succ:nil fail:f]; }, "invalid customInfo"},
      {"member info, array custom info",
       [&](V2KEVFail f) { [manager setGroupMemberInfo:@"g" info:array_member succ:nil fail:f]; },
       "invalid customInfo"},
      {"member info, number custom info",
       [&](V2KEVFail f) { [manager setGroupMemberInfo:@"g" info:number_member succ:nil fail:f]; },
       "invalid customInfo"},
      // Attributes, counters, online count.
      {"init attributes, nil group before attributes",
       [&](V2KEVFail f) { [manager initGroupAttributes:nil attributes:nil succ:nil fail:f]; }, "invalid groupID"},
      {"init attributes, empty",
       [&](V2KEVFail f) { [manager initGroupAttributes:@"g" attributes:[NSDictionary dictionary] succ:nil fail:f]; },
       "invalid attributes"},
      {"set attributes, nil", [&](V2KEVFail f) { [manager setGroupAttributes:@"g" attributes:nil succ:nil fail:f]; },
       "invalid attributes"},
      {"delete attributes, empty group",
       [&](V2KEVFail f) { [manager deleteGroupAttributes:@"" keys:nil succ:nil fail:f]; }, "invalid groupID"},
      {"delete attributes, a number key",
       [&](V2KEVFail f) { [manager deleteGroupAttributes:@"g" keys:Array(number) succ:nil fail:f]; },
       "invalid keys"},
      {"get attributes, nil group", [&](V2KEVFail f) { [manager getGroupAttributes:nil keys:nil succ:nil fail:f]; },
       "invalid groupID"},
      {"set counters, empty",
       [&](V2KEVFail f) { [manager setGroupCounters:@"g" counters:[NSDictionary dictionary] succ:nil fail:f]; },
       "invalid counters"},
      {"set counters, a text value",
       [&](V2KEVFail f) {
         [manager setGroupCounters:@"g" counters:[NSDictionary dictionaryWithObject:@"5" forKey:@"k"] succ:nil fail:f];
       },
       "invalid counters"},
      {"get counters, empty group", [&](V2KEVFail f) { [manager getGroupCounters:@"" keys:nil succ:nil fail:f]; },
       "invalid groupID"},
      {"increase, empty key",
       [&](V2KEVFail f) { [manager increaseGroupCounter:@"g" key:@"" value:1 succ:nil fail:f]; }, "invalid key"},
      {"decrease, nil key",
       [&](V2KEVFail f) { [manager decreaseGroupCounter:@"g" key:nil value:1 succ:nil fail:f]; }, "invalid key"},
      {"online count, empty group",
       [&](V2KEVFail f) { [manager getGroupOnlineMemberCount:@"" succ:nil fail:f]; }, "invalid groupID"},
      // Members.
      {"member list, nil group",
       [&](V2KEVFail f) { [manager getGroupMemberList:nil filter:0 nextSeq:0 succ:nil fail:f]; }, "invalid groupID"},
      {"members info, nil list",
       [&](V2KEVFail f) { [manager getGroupMembersInfo:@"g" memberList:nil succ:nil fail:f]; }, "memberList is nil"},
      {"members info, number first",
       [&](V2KEVFail f) { [manager getGroupMembersInfo:@"g" memberList:Array(number) succ:nil fail:f]; },
       "invalid memberList"},
      {"members info, empty",
       [&](V2KEVFail f) { [manager getGroupMembersInfo:@"g" memberList:none succ:nil fail:f]; }, "empty memberList"},
      {"member search, nil", [&](V2KEVFail f) { [manager searchGroupMembers:nil succ:nil fail:f]; },
       "invalid searchParam"},
      {"member search, no keywords", [&](V2KEVFail f) { [manager searchGroupMembers:member_search succ:nil fail:f]; },
       "invalid keywordList"},
      {"member info, nil", [&](V2KEVFail f) { [manager setGroupMemberInfo:@"g" info:nil succ:nil fail:f]; },
       "null info"},
      {"member info, nothing changed",
       [&](V2KEVFail f) { [manager setGroupMemberInfo:@"g" info:untouched_member succ:nil fail:f]; },
       "invalid member info"},
      {"mute, empty user",
       [&](V2KEVFail f) { [manager muteGroupMember:@"g" member:@"" muteTime:60 succ:nil fail:f]; }, "invalid userID"},
      {"role, nil user",
       [&](V2KEVFail f) { [manager setGroupMemberRole:@"g" member:nil newRole:300 succ:nil fail:f]; },
       "invalid userID"},
      {"mark, empty list",
       [&](V2KEVFail f) {
         [manager markGroupMemberList:@"g" memberList:none markType:1000 enableMark:YES succ:nil fail:f];
       },
       "empty member list"},
      {"mark, a number last",
       [&](V2KEVFail f) {
         [manager markGroupMemberList:@"g" memberList:Array(@"bob", number) markType:1000 enableMark:YES succ:nil
                                 fail:f];
       },
       "invalid member"},
      {"transfer, empty user", [&](V2KEVFail f) { [manager transferGroupOwner:@"g" member:@"" succ:nil fail:f]; },
       "invalid userID"},
      {"transfer, empty group", [&](V2KEVFail f) { [manager transferGroupOwner:@"" member:@"bob" succ:nil fail:f]; },
       "invalid groupID"},
      {"invite, nil", [&](V2KEVFail f) { [manager inviteUserToGroup:@"g" userList:nil succ:nil fail:f]; },
       "invalid memberList"},
      {"invite, number first",
       [&](V2KEVFail f) { [manager inviteUserToGroup:@"g" userList:Array(number) succ:nil fail:f]; },
       "invalid userList"},
      {"invite, empty", [&](V2KEVFail f) { [manager inviteUserToGroup:@"g" userList:none succ:nil fail:f]; },
       "empty memberList"},
      {"kick, nil", [&](V2KEVFail f) { [manager kickGroupMember:@"g" memberList:nil reason:nil succ:nil fail:f]; },
       "memberList is nil"},
      {"kick, number first",
       [&](V2KEVFail f) { [manager kickGroupMember:@"g" memberList:Array(number) reason:nil succ:nil fail:f]; },
       "invalid memberList"},
      {"ban, empty",
       [&](V2KEVFail f) {
         [manager kickGroupMember:@"g" memberList:none reason:nil duration:60 succ:nil fail:f];
       },
       "empty memberList"},
      {"ban, empty group",
       [&](V2KEVFail f) {
         [manager kickGroupMember:@"" memberList:Array(@"bob") reason:nil duration:60 succ:nil fail:f];
       },
       "invalid groupID"},
      // Applications.
      {"accept, nil", [&](V2KEVFail f) { [manager acceptGroupApplication:nil reason:@"ok" succ:nil fail:f]; },
       "invalid application"},
      {"refuse, another class",
       [&](V2KEVFail f) { [manager refuseGroupApplication:(V2KEVGroupApplication*)number reason:nil succ:nil fail:f]; },
       "invalid application"},
      // Topics.
      {"create topic, nil community",
       [&](V2KEVFail f) {
         [manager createTopicInCommunity:nil topicInfo:[[[V2KEVTopicInfo alloc] init] autorelease] succ:nil fail:f];
       },
       "invalid groupID"},
      {"create topic, nil topic",
       [&](V2KEVFail f) { [manager createTopicInCommunity:@"" topicInfo:nil succ:nil fail:f]; }, "invalid topicInfo"},
      {"delete topics, nil community",
       [&](V2KEVFail f) { [manager deleteTopicFromCommunity:nil topicIDList:none succ:nil fail:f]; },
       "invalid groupID"},
      {"delete topics, nil list",
       [&](V2KEVFail f) { [manager deleteTopicFromCommunity:@"c" topicIDList:nil succ:nil fail:f]; },
       "invalid topicIDList"},
      {"set topic, nil", [&](V2KEVFail f) { [manager setTopicInfo:nil succ:nil fail:f]; }, "topicInfo"},
      {"topics, nil community",
       [&](V2KEVFail f) { [manager getTopicInfoList:nil topicIDList:nil succ:nil fail:f]; }, "invalid groupID"},
  };
  for (const auto& c : cases) {
    auto answer = std::make_shared<GroupRefusal>();
    V2KEVFail fail = ^(int code, NSString* desc) {
      answer->Note(code, desc);
    };
    V2KEVFail copied = Block_copy(fail);
    c.call(copied);
    Block_release(copied);
    EXPECT_EQ(answer->calls, 1) << c.what;
    EXPECT_EQ(answer->code, 6017) << c.what;
    EXPECT_EQ(answer->text, c.text) << c.what;
    EXPECT_FALSE(answer->on_main_queue) << c.what;
    c.call(nil);  // a nil failure block: nothing is called, nothing raises
  }
  EXPECT_EQ(queue->PendingTaskCount(), pending_before);
  // What was refused never became the custom info; a dictionary set later
  // takes its place and the member is no longer refused for it (its next
  // refusal is the empty group ID's).
  EXPECT_TRUE(KEVIsKind([number_member customInfo], [NSDictionary class]));
  EXPECT_TRUE(KEVIsKind([array_custom customInfo], [NSDictionary class]));
  [number_member setCustomInfo:[NSDictionary dictionaryWithObject:[NSData data] forKey:@"k"]];
  EXPECT_EQ([[number_member customInfo] count], 1u);
  auto answer = std::make_shared<GroupRefusal>();
  V2KEVFail fail = Block_copy(^(int code, NSString* desc) {
    answer->Note(code, desc);
  });
  [manager setGroupMemberInfo:@"" info:number_member succ:nil fail:fail];
  Block_release(fail);
  EXPECT_EQ(answer->text, "invalid groupID");
}

// The manager's listener methods reach the group table of its engine
// observer: a registered listener hears an event once, on the main queue,
// and a removed one no longer does.
TEST(V2KEVGroupOperationCheckTest, TheManagersGroupListenerHearsEachEventOnceWhileRegistered) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  RenameCounter* listener = [[[RenameCounter alloc] init] autorelease];
  [manager addGroupListener:listener];
  [manager setGroupListener:listener];  // already in the table: still one call per event
  im::GroupInfoChangeItem rename;
  rename.change_type = 1;
  rename.value = "renamed";
  [manager engineObserver]->OnGroupInfoChanged("g", {rename});
  EXPECT_EQ(listener->calls, 0);
  nerova::testing::DrainMainQueue();
  EXPECT_EQ(listener->calls, 1);
  EXPECT_EQ(listener->last, "renamed");
  [manager removeGroupListener:listener];
  [manager engineObserver]->OnGroupInfoChanged("g", {rename});
  nerova::testing::DrainMainQueue();
  EXPECT_EQ(listener->calls, 1);
  [manager setGroupListener:nil];
  nerova::testing::DrainMainQueue();
}

}  // namespace
