// The group operations of the Objective-C interface against the local test
// service, with the group side started: alice creates a group with bob as a
// first member, bob finds it among his groups and reads the name alice gave
// it, bob may not dismiss it (the server's refusal reaches him unchanged),
// alice does. The engine's own refusals reach the failure blocks on the main
// queue, and every operation whose engine side is a separate module answers
// exactly what the engine answers for the same call. One user is logged in
// at a time: the engine is process-wide.
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Conversation.h"
#include "api/objc/V2KEVManager+Group.h"
#include "api/objc/V2KEVManager+GroupApplication.h"
#include "api/objc/V2KEVManager+GroupAttribute.h"
#include "api/objc/V2KEVManager+GroupBasics.h"
#include "api/objc/V2KEVManager+GroupMember.h"
#include "api/objc/V2KEVManager+GroupTopic.h"
#include "api/objc/holder/KEVGroupInfo.h"
#include "api/objc/holder/KEVTopicInfo.h"
#include "api/objc/value/V2KEVCreateGroupMemberInfo.h"
#include "api/objc/value/V2KEVGroupApplication.h"
#include "api/objc/value/V2KEVGroupInfo.h"
#include "api/objc/value/V2KEVGroupInfoResult.h"
#include "api/objc/value/V2KEVGroupMemberFullInfo.h"
#include "api/objc/value/V2KEVGroupMemberSearchParam.h"
#include "api/objc/value/V2KEVGroupSearchParam.h"
#include "api/objc/value/V2KEVTopicInfo.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_search/group_member_search_param.h"
#include "testing/server/group_service.h"
#include "tests/api_objc/objc_road_fixture.h"

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;

// The answer of one operation whose success block takes one object.
struct GroupObjectAnswer {
  Answer answer;
  id object = nil;
  ~GroupObjectAnswer() { [object release]; }
};

class V2KEVGroupRoadTest : public ObjcRoadTest {
 protected:
  void SetUp() override {
    ObjcRoadTest::SetUp();
    groups_ = std::make_unique<nerova::testing::GroupService>(service_.get(), messages_.get(), contacts_.get());
  }
  void TearDown() override {
    ObjcRoadTest::TearDown();
    groups_.reset();
  }

  // Logs the current user out and |user| in (the SDK stays initialised).
  void SwitchTo(const std::string& user) {
    auto out = std::make_shared<Answer>();
    AnswerBlocks blocks(out);
    [manager_ logout:blocks.succ() fail:blocks.fail()];
    ASSERT_TRUE(DrainMainQueueUntil([&] { return out->calls > 0; }));
    ASSERT_EQ(out->code, 0) << out->text;
    auto in = std::make_shared<Answer>();
    AnswerBlocks login_blocks(in);
    NSString* sig = [NSString stringWithUTF8String:(user + "-sig").c_str()];
    [manager_ login:[NSString stringWithUTF8String:user.c_str()] userSig:sig succ:login_blocks.succ()
               fail:login_blocks.fail()];
    ASSERT_TRUE(DrainMainQueueUntil([&] { return in->calls > 0; }));
    ASSERT_EQ(in->code, 0) << in->text;
  }

  // Runs |call| with a success block taking one object and waits for the
  // answer; the answer is checked to come once, on the main queue.
  std::shared_ptr<GroupObjectAnswer> CallForObject(void (^call)(void (^succ)(id), V2KEVFail fail)) {
    auto result = std::make_shared<GroupObjectAnswer>();
    void (^succ)(id) = ^(id object) {
      result->object = [object retain];
      result->answer.Note(0, nil);
    };
    V2KEVFail fail = ^(int code, NSString* desc) {
      result->answer.Note(code, desc);
    };
    call(succ, fail);
    EXPECT_EQ(result->answer.calls, 0) << "answered before the method returned";
    EXPECT_TRUE(DrainMainQueueUntil([&] { return result->answer.calls > 0; }));
    EXPECT_EQ(result->answer.calls, 1);
    EXPECT_TRUE(result->answer.on_main_queue);
    return result;
  }

  std::shared_ptr<Answer> CallForResult(void (^call)(V2KEVSucc succ, V2KEVFail fail)) {
    auto answer = std::make_shared<Answer>();
    AnswerBlocks blocks(answer);
    call(blocks.succ(), blocks.fail());
    EXPECT_EQ(answer->calls, 0) << "answered before the method returned";
    EXPECT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->calls, 1);
    EXPECT_TRUE(answer->on_main_queue);
    return answer;
  }

  std::vector<std::string> JoinedGroups() {
    auto joined = CallForObject(^(void (^succ)(id), V2KEVFail fail) {
      [manager_ getJoinedGroupList:succ fail:fail];
    });
    std::vector<std::string> ids;
    for (V2KEVGroupInfo* info in (NSArray*)joined->object) ids.push_back([[info groupID] UTF8String]);
    return ids;
  }

  std::unique_ptr<nerova::testing::GroupService> groups_;
};

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(V2KEVGroupRoadTest, AliceCreatesAGroupWithBobWhoReadsItButMayNotDismissIt) {
  InitAndLogin("alice");
  V2KEVGroupInfo* info = [[[V2KEVGroupInfo alloc] init] autorelease];
  [info setGroupType:@"Private"];  // sent as "Work"
  [info setGroupName:@"team"];
  V2KEVCreateGroupMemberInfo* bob = [[[V2KEVCreateGroupMemberInfo alloc] init] autorelease];
  [bob setUserID:@"bob"];
  V2KEVCreateGroupMemberInfo* nobody = [[[V2KEVCreateGroupMemberInfo alloc] init] autorelease];
  NSArray* members = [NSArray arrayWithObjects:nobody, bob, nil];  // the entry without a user is skipped
  auto created = CallForObject(^(void (^succ)(id), V2KEVFail fail) {
    [manager_ createGroup:info memberList:members succ:succ fail:fail];
  });
  ASSERT_EQ(created->answer.code, 0) << created->answer.text;
  const std::string group_id = [(NSString*)created->object UTF8String];
  ASSERT_FALSE(group_id.empty());
  NSString* group = [NSString stringWithUTF8String:group_id.c_str()];

  V2KEVGroupInfo* change = [[[V2KEVGroupInfo alloc] init] autorelease];
  [change setGroupID:group];
  [change setGroupName:@"renamed"];
  auto changed = CallForResult(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ setGroupInfo:change succ:succ fail:fail];
  });
  EXPECT_EQ(changed->code, 0) << changed->text;

  auto invited = CallForObject(^(void (^succ)(id), V2KEVFail fail) {
    [manager_ inviteUserToGroup:group userList:[NSArray arrayWithObjects:@"carol", @"bob", nil] succ:succ fail:fail];
  });
  ASSERT_EQ(invited->answer.code, 0) << invited->answer.text;

  SwitchTo("bob");
  EXPECT_TRUE(Contains(JoinedGroups(), group_id));
  auto read = CallForObject(^(void (^succ)(id), V2KEVFail fail) {
    [manager_ getGroupsInfo:[NSArray arrayWithObjects:group, @"@TGS#none", nil] succ:succ fail:fail];
  });
  ASSERT_EQ(read->answer.code, 0) << read->answer.text;
  ASSERT_EQ([(NSArray*)read->object count], 2u);
  V2KEVGroupInfoResult* missing = [(NSArray*)read->object objectAtIndex:1];
  EXPECT_EQ([missing resultCode], static_cast<int>(nerova::testing::GroupService::kNotFoundCode))
      << "a group the server could not answer is still in the result, with its code";
  EXPECT_NE([missing resultMsg], nil);
  EXPECT_NE([missing info], nil);
  V2KEVGroupInfoResult* result = [(NSArray*)read->object firstObject];
  EXPECT_EQ([result resultCode], 0);
  EXPECT_NE([result resultMsg], nil);
  V2KEVGroupInfo* seen = [result info];
  EXPECT_STREQ([[seen groupName] UTF8String], "renamed");
  EXPECT_STREQ([[seen owner] UTF8String], "alice");
  EXPECT_STREQ([[seen groupType] UTF8String], "Work");

  auto refused = CallForResult(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ dismissGroup:group succ:succ fail:fail];
  });
  EXPECT_EQ(refused->code, static_cast<int>(nerova::testing::GroupService::kPermissionCode)) << refused->text;

  SwitchTo("alice");
  auto dismissed = CallForResult(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ dismissGroup:group succ:succ fail:fail];
  });
  EXPECT_EQ(dismissed->code, 0) << dismissed->text;
}

TEST_F(V2KEVGroupRoadTest, SimpleCreateQuitAndTheEnginesOwnRefusals) {
  InitAndLogin("alice");
  auto created = CallForObject(^(void (^succ)(id), V2KEVFail fail) {
    [manager_ createGroup:GroupType_Public groupID:@"" groupName:@"open" succ:succ fail:fail];
  });
  ASSERT_EQ(created->answer.code, 0) << created->answer.text;
  EXPECT_GT([(NSString*)created->object length], 0u) << "the server chose the ID";
  auto quit = CallForResult(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ quitGroup:[NSString stringWithUTF8String:kGroup] succ:succ fail:fail];
  });
  EXPECT_EQ(quit->code, 0) << quit->text;

  V2KEVGroupInfo* nameless = [[[V2KEVGroupInfo alloc] init] autorelease];
  [nameless setGroupType:GroupType_Work];
  [nameless setGroupName:@""];
  V2KEVGroupSearchParam* blank = [[[V2KEVGroupSearchParam alloc] init] autorelease];
  [blank setKeywordList:[NSArray arrayWithObject:@""]];
  [blank setIsSearchGroupName:YES];
  V2KEVGroupSearchParam* fieldless = [[[V2KEVGroupSearchParam alloc] init] autorelease];
  [fieldless setKeywordList:[NSArray arrayWithObjects:@"1", @"2", @"3", @"4", @"5", nil]];
  V2KEVGroupInfo* without_id = [[[V2KEVGroupInfo alloc] init] autorelease];
  [without_id setGroupID:@""];
  [without_id setGroupName:@"x"];
  struct {
    const char* what;
    void (^call)(V2KEVFail fail);
    const char* text;
  } cases[] = {
      {"empty name", ^(V2KEVFail f) { [manager_ createGroup:nameless memberList:nil succ:nil fail:f]; },
       "invalid group_name"},
      {"one empty keyword", ^(V2KEVFail f) { [manager_ searchGroups:blank succ:nil fail:f]; },
       "after trim, keyword_list is invalid"},
      {"five keywords, no field", ^(V2KEVFail f) { [manager_ searchGroups:fieldless succ:nil fail:f]; },
       "search field is invalid"},
      {"empty group ID", ^(V2KEVFail f) { [manager_ setGroupInfo:without_id succ:nil fail:f]; }, "invalid params"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = CallForResult(^(V2KEVSucc, V2KEVFail fail) {
      c.call(fail);
    });
    EXPECT_EQ(answer->code, 6017) << c.what;
    EXPECT_EQ(answer->text, c.text) << c.what;
  }
}

// The answer the engine itself gives to |call|, waited for with a deadline.
std::pair<int, std::string> EngineAnswer(const std::function<void(std::function<void(int, std::string)>)>& call) {
  auto promise = std::make_shared<std::promise<std::pair<int, std::string>>>();
  auto future = promise->get_future();
  call([promise](int code, std::string text) { promise->set_value({code, std::move(text)}); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {-1, "no answer"};
  return future.get();
}

TEST_F(V2KEVGroupRoadTest, OperationsOfTheGroupModulesAnswerWhatTheEngineAnswers) {
  InitAndLogin("alice");
  im::IMEngine* engine = im::IMEngine::GetInstance();
  NSString* group = [NSString stringWithUTF8String:kGroup];
  const std::string g = kGroup;
  NSArray* bob = [NSArray arrayWithObject:@"bob"];
  NSArray* users = [NSArray arrayWithObjects:@"bob", @"", nil];  // the empty ID is skipped when reading
  NSDictionary* attributes = [NSDictionary dictionaryWithObject:@"v" forKey:@"k"];
  NSDictionary* counters = [NSDictionary dictionaryWithObject:[NSNumber numberWithLongLong:-5] forKey:@"c"];
  V2KEVGroupMemberFullInfo* member = [[[V2KEVGroupMemberFullInfo alloc] init] autorelease];
  [member setUserID:@"bob"];
  [member setNameCard:@"card"];
  V2KEVGroupMemberSearchParam* member_search = [[[V2KEVGroupMemberSearchParam alloc] init] autorelease];
  [member_search setKeywordList:bob];
  [member_search setIsSearchMemberUserID:YES];
  V2KEVGroupApplication* application = [[[V2KEVGroupApplication alloc] init] autorelease];
  [application setGroupID:group];
  [application setFromUser:@"bob"];
  V2KEVTopicInfo* topic = [[[V2KEVTopicInfo alloc] init] autorelease];
  [topic setTopicName:@"news"];
  V2KEVTopicInfo* changed_topic = [[[V2KEVTopicInfo alloc] init] autorelease];
  [changed_topic setTopicID:@"@QRV#_c@TOPIC#_1"];
  [changed_topic setTopicName:@"renamed"];
  using Done = std::function<void(int, std::string)>;
  auto pass = [](Done done) { return [done](int32_t code, const std::string& text, auto&&...) { done(code, text); }; };
  im::GroupMemberInfoModifyParam card;
  card.member_info.group_id = g;
  card.member_info.user_id = "bob";
  card.member_info.name_card = "card";
  card.modify_flag = im::GroupMemberInfoModifyParam::kModifyNameCard;
  im::GroupMemberSearchParam search;
  search.keyword_list = {"bob"};
  search.search_field_list = {1};
  im::GroupApplication record;
  record.group_id = g;
  record.from_user_id = "bob";
  record.response_type = 1;
  im::GroupInfo new_topic;
  new_topic.group_name = "news";
  new_topic.community_id = "@QRV#_c";
  im::GroupInfoModifyParam topic_change;
  topic_change.group_info.group_id = "@QRV#_c@TOPIC#_1";
  topic_change.group_info.group_name = "renamed";
  topic_change.modify_flag = 1;

  // Every row passes a success block too: when a module succeeds, the
  // interface must succeed as well.
  struct {
    const char* what;
    void (^call)(V2KEVSucc succ, V2KEVFail fail);
    std::function<void(Done)> engine_call;
  } cases[] = {
      {"member list",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ getGroupMemberList:group filter:0 nextSeq:0 succ:^(uint64_t, NSArray*) { s(); } fail:f];
       },
       [&](Done d) { engine->GetGroupMemberList(g, 1, 0, pass(d)); }},
      {"members info",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ getGroupMembersInfo:group memberList:bob succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->GetGroupMembersInfo(g, {"bob"}, pass(d)); }},
      {"member search",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ searchGroupMembers:member_search succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->SearchGroupMembers(search, pass(d)); }},
      {"member info", ^(V2KEVSucc s, V2KEVFail f) { [manager_ setGroupMemberInfo:group info:member succ:s fail:f]; },
       [&](Done d) { engine->SetGroupMemberInfo(card, pass(d)); }},
      {"kick",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ kickGroupMember:group memberList:bob reason:nil succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->DeleteGroupMembers(g, {"bob"}, "", pass(d)); }},
      {"online count",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ getGroupOnlineMemberCount:group succ:^(NSInteger) { s(); } fail:f];
       },
       [&](Done d) { engine->GetGroupOnlineMemberCount(g, pass(d)); }},
      {"init attributes",
       ^(V2KEVSucc s, V2KEVFail f) { [manager_ initGroupAttributes:group attributes:attributes succ:s fail:f]; },
       [&](Done d) { engine->InitGroupAttributes(g, {{"k", "v"}}, pass(d)); }},
      {"get attributes",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ getGroupAttributes:group keys:nil succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->GetGroupAttributes(g, {}, pass(d)); }},
      {"set counters",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ setGroupCounters:group counters:counters succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->SetGroupCounters(g, {{"c", -5}}, pass(d)); }},
      {"increase",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ increaseGroupCounter:group key:@"c" value:-2 succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->IncreaseGroupCounters(g, {{"c", -2}}, pass(d)); }},
      {"applications", ^(V2KEVSucc s, V2KEVFail f) { [manager_ getGroupApplicationList:^(id) { s(); } fail:f]; },
       [&](Done d) { engine->GetGroupApplicationList(pass(d)); }},
      {"accept",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ acceptGroupApplication:application reason:nil succ:s fail:f];
       },
       [&](Done d) { engine->ResponseGroupApplication(record, pass(d)); }},
      {"mark read", ^(V2KEVSucc s, V2KEVFail f) { [manager_ setGroupApplicationRead:s fail:f]; },
       [&](Done d) { engine->SetGroupApplicationListRead(0, pass(d)); }},
      {"communities", ^(V2KEVSucc s, V2KEVFail f) { [manager_ getJoinedCommunityList:^(id) { s(); } fail:f]; },
       [&](Done d) { engine->GetJoinedCommunityList(pass(d)); }},
      {"create topic",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ createTopicInCommunity:@"@QRV#_c" topicInfo:topic succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->CreateGroupTopic(new_topic, pass(d)); }},
      {"set topic", ^(V2KEVSucc s, V2KEVFail f) { [manager_ setTopicInfo:changed_topic succ:s fail:f]; },
       [&](Done d) { engine->SetGroupTopicInfo(topic_change, pass(d)); }},
      {"topics",
       ^(V2KEVSucc s, V2KEVFail f) {
         [manager_ getTopicInfoList:@"@QRV#_c" topicIDList:nil succ:^(id) { s(); } fail:f];
       },
       [&](Done d) { engine->GetGroupTopics("@QRV#_c", {}, pass(d)); }},
      // The user calls of the manager, whose engine side needs the profile
      // service.
      {"users", ^(V2KEVSucc s, V2KEVFail f) { [manager_ getUsersInfo:users succ:^(NSArray*) { s(); } fail:f]; },
       [&](Done d) { engine->GetUsersInfo({"bob"}, {}, pass(d)); }},
      {"subscribe users", ^(V2KEVSucc s, V2KEVFail f) { [manager_ subscribeUserInfo:users succ:s fail:f]; },
       [&](Done d) { engine->SubscribeUserInfo({"bob", ""}, pass(d)); }},
      {"unsubscribe users", ^(V2KEVSucc s, V2KEVFail f) { [manager_ unsubscribeUserInfo:nil succ:s fail:f]; },
       [&](Done d) { engine->UnsubscribeUserInfo({}, pass(d)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = CallForResult(^(V2KEVSucc succ, V2KEVFail fail) {
      c.call(succ, fail);
    });
    const auto expected = EngineAnswer(c.engine_call);
    EXPECT_EQ(answer->code, expected.first) << c.what;
    if (expected.first != 0) EXPECT_EQ(answer->text, expected.second) << c.what;
  }
  EXPECT_STREQ([[[[topic getTopicInfo] groupInfo] communityID] UTF8String], "@QRV#_c")
      << "creating a topic leaves the community ID in the caller's object";
}

}  // namespace
}  // namespace objc_road
