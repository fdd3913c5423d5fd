// Friendship through V2KEVManager against the local test service: bob's
// friend application reaches alice's list, she accepts it (both list each
// other at the service), her friend list, check and lookup show bob, her
// remark reaches the service; the blacklist and friend groups round trip;
// every answer comes once, on the main queue; with the service's friendship
// notices on, a set-style and an added friendship listener each hear the
// accepted friend once.
#include <memory>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+FriendApplication.h"
#include "api/objc/V2KEVManager+Friendship.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendApplicationResult.h"
#include "api/objc/value/V2KEVFriendCheckResult.h"
#include "api/objc/value/V2KEVFriendGroup.h"
#include "api/objc/value/V2KEVFriendInfo.h"
#include "api/objc/value/V2KEVFriendInfoResult.h"
#include "api/objc/value/V2KEVFriendOperationResult.h"
#include "api/objc/value/V2KEVFriendSearchParam.h"
#include "api/objc/holder/KEVFriendApplication.h"
#include "testing/server/message_bodies.h"
#include "testing/server/relationship_service.h"
#include "tests/api_objc/object_answer.h"
#include "tests/api_objc/objc_road_fixture.h"

// Counts the friends each friendship event added.
@interface FriendAddedCounter : NSObject <V2KEVFriendshipListener> {
 @public
  std::vector<std::string>* added;
  bool off_main_queue;
}
@end

@implementation FriendAddedCounter
- (instancetype)init {
  self = [super init];
  added = new std::vector<std::string>();
  return self;
}
- (void)dealloc {
  delete added;
  [super dealloc];
}
- (void)onFriendListAdded:(NSArray*)infoList {
  if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) off_main_queue = true;
  for (V2KEVFriendInfo* info in infoList) added->push_back([[info userID] UTF8String]);
}
@end

namespace objc_road {
namespace {

class V2KEVFriendshipRoadTest : public ObjcRoadTest {
 protected:
  void SetUp() override {
    ObjcRoadTest::SetUp();
    relationships_ = std::make_unique<nerova::testing::RelationshipService>(service_.get());
    // Friendship changes reach the user as the service's C2C friendship
    // notices (sub-type 32), pushed like any message.
    relationships_->SetNoticeSink([this](const std::string& to, const std::string& from, const std::string& content) {
      nerova::testing::TestMessage notice = C2CText(from, to, now_ + ++notices_, "");
      notice.sub_type = 32;
      notice.body = nerova::testing::MessageBodies::SystemBody(content);
      pushes_->PushNotify(to, notice);
    });
    ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  }

  void TearDown() override {
    ObjcRoadTest::TearDown();
    relationships_.reset();
  }

  std::unique_ptr<nerova::testing::RelationshipService> relationships_;
  uint32_t notices_ = 0;
};

std::vector<std::string> UserIDs(NSArray* objects) {
  std::vector<std::string> ids;
  for (id object in objects) {
    NSString* user_id = [object respondsToSelector:@selector(userID)] ? [object userID] : object;
    ids.push_back(user_id != nil ? [user_id UTF8String] : "(nil)");
  }
  return ids;
}

TEST_F(V2KEVFriendshipRoadTest, BobsApplicationAcceptedMakesThemFriendsOnBothSides) {
  ASSERT_TRUE(relationships_->AddApplication("bob", "alice", "hello alice", now_));
  V2KEVManager* m = manager_;
  auto list = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendApplicationList:succ fail:fail]; });
  ASSERT_EQ(list->code, 0) << list->text;
  V2KEVFriendApplicationResult* applications = list->object;
  ASSERT_EQ(UserIDs([applications applicationList]), std::vector<std::string>{"bob"});
  V2KEVFriendApplication* from_bob = [[applications applicationList] objectAtIndex:0];
  EXPECT_EQ([from_bob type], 1);  // received
  EXPECT_TRUE([[from_bob addWording] isEqualToString:@"hello alice"]);
  EXPECT_EQ([applications unreadCount], 1u);

  // Marking the list read sends the service's current time as the read
  // position, after which nothing is unread.
  EXPECT_EQ(relationships_->ApplicationReadTime("alice"), 0u);
  auto read = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) { [m setFriendApplicationRead:succ fail:fail]; });
  ASSERT_EQ(read->code, 0) << read->text;
  EXPECT_GE(relationships_->ApplicationReadTime("alice"), now_);
  auto reread = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendApplicationList:succ fail:fail]; });
  ASSERT_EQ(reread->code, 0) << reread->text;
  EXPECT_EQ([(V2KEVFriendApplicationResult*)reread->object unreadCount], 0u);

  auto accepted = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m acceptFriendApplication:from_bob type:1 succ:succ fail:fail];  // agree and add
  });
  ASSERT_EQ(accepted->code, 0) << accepted->text;
  EXPECT_EQ(UserIDs([NSArray arrayWithObject:accepted->object]), std::vector<std::string>{"bob"});
  EXPECT_EQ([(V2KEVFriendOperationResult*)accepted->object resultCode], 0);
  EXPECT_TRUE(relationships_->IsListed("alice", "bob"));
  EXPECT_TRUE(relationships_->IsListed("bob", "alice"));

  auto friends = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendList:succ fail:fail]; });
  ASSERT_EQ(friends->code, 0) << friends->text;
  EXPECT_EQ(UserIDs(friends->object), std::vector<std::string>{"bob"});
  NSArray* both = [NSArray arrayWithObjects:@"bob", @"carol", nil];
  auto checked = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m checkFriend:both checkType:2 succ:succ fail:fail]; });
  ASSERT_EQ(checked->code, 0) << checked->text;
  ASSERT_EQ([(NSArray*)checked->object count], 2u);
  for (V2KEVFriendCheckResult* result in (NSArray*)checked->object) {
    EXPECT_EQ([result relationType], [[result userID] isEqualToString:@"bob"] ? 3 : 0) << [[result userID] UTF8String];
  }

  // Only the recorded change goes out: the remark.
  V2KEVFriendInfo* bob = [(NSArray*)friends->object objectAtIndex:0];
  [bob setFriendRemark:@"Bobby"];
  auto set = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) { [m setFriendInfo:bob succ:succ fail:fail]; });
  ASSERT_EQ(set->code, 0) << set->text;
  EXPECT_EQ(relationships_->FriendText("alice", "bob", "Tag_SNS_IM_Remark"), "Bobby");
  auto info = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m getFriendsInfo:[NSArray arrayWithObject:@"bob"] succ:succ fail:fail];
  });
  ASSERT_EQ(info->code, 0) << info->text;
  ASSERT_EQ([(NSArray*)info->object count], 1u);
  V2KEVFriendInfoResult* bob_info = [(NSArray*)info->object objectAtIndex:0];
  EXPECT_EQ([bob_info relation], 3);
  EXPECT_TRUE([[[bob_info friendInfo] friendRemark] isEqualToString:@"Bobby"]);

  auto deleted = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m deleteFromFriendList:[NSArray arrayWithObject:@"bob"] deleteType:7 succ:succ fail:fail];  // 7: both ways
  });
  ASSERT_EQ(deleted->code, 0) << deleted->text;
  EXPECT_FALSE(relationships_->IsListed("alice", "bob"));
  EXPECT_FALSE(relationships_->IsListed("bob", "alice"));
}

TEST_F(V2KEVFriendshipRoadTest, BothFriendshipListenersHearTheAcceptedFriendOnce) {
  relationships_->SetNoticesOn(true);
  ASSERT_TRUE(relationships_->AddApplication("bob", "alice", "hello alice", now_));
  V2KEVManager* m = manager_;
  FriendAddedCounter* set_style = [[[FriendAddedCounter alloc] init] autorelease];
  FriendAddedCounter* added = [[[FriendAddedCounter alloc] init] autorelease];
  [m setFriendListener:set_style];
  [m addFriendListener:added];
  auto list = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendApplicationList:succ fail:fail]; });
  ASSERT_EQ(list->code, 0) << list->text;
  V2KEVFriendApplication* from_bob = [[(V2KEVFriendApplicationResult*)list->object applicationList] firstObject];
  ASSERT_NE(from_bob, nil);
  auto accepted = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m acceptFriendApplication:from_bob type:1 succ:succ fail:fail];
  });
  ASSERT_EQ(accepted->code, 0) << accepted->text;
  ASSERT_TRUE(nerova::testing::DrainMainQueueUntil(
      [&] { return !set_style->added->empty() && !added->added->empty(); }));
  // A later request's answer: a second event would have come by now.
  auto friends = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendList:succ fail:fail]; });
  ASSERT_EQ(friends->code, 0) << friends->text;
  EXPECT_EQ(UserIDs(friends->object), std::vector<std::string>{"bob"});
  for (FriendAddedCounter* listener : {set_style, added}) {
    EXPECT_EQ(*listener->added, std::vector<std::string>{"bob"});
    EXPECT_FALSE(listener->off_main_queue);
  }
  [m setFriendListener:nil];
  [m removeFriendListener:added];
}

TEST_F(V2KEVFriendshipRoadTest, BlacklistAndFriendGroupsRoundTrip) {
  ASSERT_TRUE(relationships_->MakeFriends("alice", "bob"));
  V2KEVManager* m = manager_;
  NSArray* carol = [NSArray arrayWithObject:@"carol"];
  auto blocked = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m addToBlackList:carol succ:succ fail:fail]; });
  ASSERT_EQ(blocked->code, 0) << blocked->text;
  EXPECT_EQ(UserIDs(blocked->object), std::vector<std::string>{"carol"});
  EXPECT_TRUE(relationships_->IsBlacklisted("alice", "carol"));
  auto black = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getBlackList:succ fail:fail]; });
  ASSERT_EQ(black->code, 0) << black->text;
  EXPECT_EQ(UserIDs(black->object), std::vector<std::string>{"carol"});
  auto unblocked = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m deleteFromBlackList:carol succ:succ fail:fail]; });
  ASSERT_EQ(unblocked->code, 0) << unblocked->text;
  EXPECT_FALSE(relationships_->IsBlacklisted("alice", "carol"));

  NSArray* bob = [NSArray arrayWithObject:@"bob"];
  auto created = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m createFriendGroup:@"work" userIDList:bob succ:succ fail:fail];
  });
  ASSERT_EQ(created->code, 0) << created->text;
  EXPECT_EQ(relationships_->GroupMembers("alice", "work"), std::vector<std::string>{"bob"});
  // nil, an empty list and a list of only an empty name all ask for every group.
  for (NSArray* names : {(NSArray*)nil, [NSArray array], [NSArray arrayWithObject:@""]}) {
    auto groups = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendGroupList:names succ:succ fail:fail]; });
    ASSERT_EQ(groups->code, 0) << groups->text;
    ASSERT_EQ([(NSArray*)groups->object count], 1u);
    V2KEVFriendGroup* work = [(NSArray*)groups->object objectAtIndex:0];
    EXPECT_TRUE([[work groupName] isEqualToString:@"work"]);
    EXPECT_EQ(UserIDs([work friendList]), std::vector<std::string>{"bob"});
  }
  auto renamed = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) {
    [m renameFriendGroup:@"work" newName:@"team" succ:succ fail:fail];
  });
  ASSERT_EQ(renamed->code, 0) << renamed->text;
  auto removed = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m deleteFriendsFromFriendGroup:@"team" userIDList:bob succ:succ fail:fail];
  });
  ASSERT_EQ(removed->code, 0) << removed->text;
  EXPECT_TRUE(relationships_->GroupMembers("alice", "team").empty());
  auto groups = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m getFriendGroupList:[NSArray arrayWithObject:@"team"] succ:succ fail:fail];
  });
  ASSERT_EQ(groups->code, 0) << groups->text;
  ASSERT_EQ([(NSArray*)groups->object count], 1u);
  EXPECT_NE([[(NSArray*)groups->object objectAtIndex:0] friendList], nil);  // empty, not nil
  EXPECT_EQ([[[(NSArray*)groups->object objectAtIndex:0] friendList] count], 0u);
  auto dropped = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) {
    [m deleteFriendGroup:[NSArray arrayWithObjects:@"", @"team", nil] succ:succ fail:fail];
  });
  ASSERT_EQ(dropped->code, 0) << dropped->text;
  auto none = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getFriendGroupList:nil succ:succ fail:fail]; });
  ASSERT_EQ(none->code, 0) << none->text;
  EXPECT_EQ([(NSArray*)none->object count], 0u);
}

TEST_F(V2KEVFriendshipRoadTest, EngineRefusalsReachTheFailureBlockOnTheMainQueue) {
  V2KEVManager* m = manager_;
  V2KEVFriendSearchParam* param = [[[V2KEVFriendSearchParam alloc] init] autorelease];
  [param setKeywordList:[NSArray arrayWithObject:@""]];  // passes here, empty after trimming
  [param setIsSearchUserID:YES];
  auto search = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m searchFriends:param succ:succ fail:fail]; });
  EXPECT_EQ(search->code, 6017);
  EXPECT_EQ(search->text, "after trim, keyword_list is invalid");
  KEVFriendApplication* holder = [[[KEVFriendApplication alloc] init] autorelease];
  [holder setUserID:@"bob"];
  V2KEVFriendApplication* application = [[[V2KEVFriendApplication alloc] initWithFriendApplication:holder] autorelease];
  auto accept = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m acceptFriendApplication:application type:2 succ:succ fail:fail];  // no such accept type
  });
  EXPECT_EQ(accept->code, 6017);
  EXPECT_EQ(accept->text, "invalid param");
}

}  // namespace
}  // namespace objc_road
