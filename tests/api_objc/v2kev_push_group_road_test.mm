// Offline push, conversation groups and the experimental calls that reach
// the engine, through V2KEVManager against the local test service: the
// registered token and the background report reach the service, the badge
// follows the push listener's count unless switched off; conversation
// groups are created, renamed and deleted (the service pushes no group
// notices, so their events are not seen here); the push state, the group
// order data and the revoker lookup answer through the experimental keys.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVTerminalInfo.h"
#include "api/objc/V2KEVManager+APNS.h"
#include "api/objc/V2KEVManager+ConversationGroup.h"
#include "api/objc/V2KEVManager+Experimental.h"
#include "api/objc/value/V2KEVAPNSConfig.h"
#include "api/objc/value/V2KEVConversationOperationResult.h"
#include "api/objc/value/V2KEVVOIPConfig.h"
#include "platform/apple/ui_application.h"
#include "testing/server/offline_push_service.h"
#include "tests/api_objc/object_answer.h"
#include "tests/api_objc/objc_road_fixture.h"

@interface UnreadCountListener : NSObject <V2KEVAPNSListener> {
 @public
  uint32_t count;
}
@end

@implementation UnreadCountListener
- (uint32_t)onSetAPPUnreadCount {
  return count;
}
@end

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;

class V2KEVPushGroupRoadTest : public ObjcRoadTest {
 protected:
  void SetUp() override {
    ObjcRoadTest::SetUp();
    offline_push_ = std::make_unique<nerova::testing::OfflinePushService>(service_.get());
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "from bob"));
    ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  }

  void TearDown() override {
    [manager_ setAPNSListener:nil];
    ObjcRoadTest::TearDown();
    offline_push_.reset();
  }

  // Runs an experimental call and waits for its one answer.
  std::shared_ptr<ObjectAnswer> Experimental(NSString* api, id param) {
    V2KEVManager* m = manager_;
    return RunObject(^(ObjectSucc succ, V2KEVFail fail) {
      [m callExperimentalAPI:api param:param succ:succ fail:fail];
    });
  }

  // The reports of the background path answer nobody: a request sent
  // after them answers once the service has handled them (one connection,
  // answered in order), and the main queue has run the badge by then.
  void RoundTrip() {
    auto answer = Experimental(@"getOfflinePushState", nil);
    EXPECT_EQ(answer->code, 0) << answer->text;
  }

  std::unique_ptr<nerova::testing::OfflinePushService> offline_push_;
};

TEST_F(V2KEVPushGroupRoadTest, TokensAndTheBackgroundReportReachTheService) {
  V2KEVManager* m = manager_;
  [KEVTerminalInfo setDeviceModel:@"iPhone"];
  const char kToken[] = {0x0a, 0x0b, 0x0c};
  V2KEVAPNSConfig* config = [[[V2KEVAPNSConfig alloc] init] autorelease];
  [config setToken:[NSData dataWithBytes:kToken length:sizeof(kToken)]];
  [config setBusinessID:300];
  [config setIsKELVOToken:YES];
  auto apns = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) { [m setAPNS:config succ:succ fail:fail]; });
  ASSERT_EQ(apns->code, 0) << apns->text;
  auto state = offline_push_->StateOf("alice");
  EXPECT_EQ(state.device_token, std::string(kToken, sizeof(kToken)));
  EXPECT_EQ(state.business_id, 300u);
  EXPECT_EQ(state.device_brand, 1000u);
  EXPECT_EQ(state.token_kind, 1u);

  [KEVTerminalInfo setDeviceModel:@"iPad"];
  V2KEVVOIPConfig* voip = [[[V2KEVVOIPConfig alloc] init] autorelease];
  [voip setCertificateID:301];
  auto voip_answer = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) { [m setVOIP:voip succ:succ fail:fail]; });
  ASSERT_EQ(voip_answer->code, 0) << voip_answer->text;
  state = offline_push_->StateOf("alice");
  EXPECT_EQ(state.device_brand, 1002u);
  EXPECT_EQ(state.token_kind, 2u);
  EXPECT_TRUE(state.device_token.empty());

  // The listener's count becomes the badge and the background report.
  auto* application = platform::apple::UIApplication::SharedApplication();
  application->SetApplicationIconBadgeNumber(0);
  UnreadCountListener* listener = [[[UnreadCountListener alloc] init] autorelease];
  listener->count = 7;
  [m setAPNSListener:listener];
  [m appEnterBackground];
  EXPECT_TRUE(DrainMainQueueUntil([&] { return application->ApplicationIconBadgeNumber() == 7; }));
  RoundTrip();
  EXPECT_EQ(offline_push_->StateOf("alice").unread_count, 7u);
  EXPECT_TRUE(offline_push_->StateOf("alice").in_background);
  [m appEnterForeground];
  RoundTrip();
  EXPECT_FALSE(offline_push_->StateOf("alice").in_background);

  // Switched off: the report still goes out, the badge stays.
  auto off = Experimental(@"disableBadgeNumber", [NSNumber numberWithBool:YES]);
  ASSERT_EQ(off->code, 0) << off->text;
  listener->count = 9;
  [m appEnterBackground];
  RoundTrip();
  EXPECT_EQ(offline_push_->StateOf("alice").unread_count, 9u);
  EXPECT_EQ(application->ApplicationIconBadgeNumber(), 7);

  auto set_state = Experimental(@"setOfflinePushState", [NSNumber numberWithInt:1]);
  ASSERT_EQ(set_state->code, 0) << set_state->text;
  auto get_state = Experimental(@"getOfflinePushState", nil);
  ASSERT_EQ(get_state->code, 0) << get_state->text;
  EXPECT_TRUE([get_state->object isEqual:[NSNumber numberWithUnsignedInt:1]]);
  EXPECT_EQ(offline_push_->StateOf("alice").open_offline_push, 1u);
}

TEST_F(V2KEVPushGroupRoadTest, ConversationGroupsAreCreatedRenamedAndDeletedAndKeepTheirOrderData) {
  V2KEVManager* m = manager_;
  NSArray* ids = [NSArray arrayWithObjects:@"c2c_bob", @"c2c_nobody", nil];
  auto created = RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    [m createConversationGroup:@"friends" conversationIDList:ids succ:succ fail:fail];
  });
  ASSERT_EQ(created->code, 0) << created->text;
  std::vector<std::string> results;
  for (V2KEVConversationOperationResult* result in (NSArray*)created->object) {
    results.push_back(std::string([[result conversationID] UTF8String]) + "=" + std::to_string([result resultCode]));
  }
  std::sort(results.begin(), results.end());
  // A conversation that does not exist locally gets its own refusal.
  EXPECT_EQ(results, (std::vector<std::string>{"c2c_bob=0", "c2c_nobody=6017"}));

  auto renamed = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) {
    [m renameConversationGroup:@"friends" newName:@"mates" succ:succ fail:fail];
  });
  ASSERT_EQ(renamed->code, 0) << renamed->text;
  auto list = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getConversationGroupList:succ fail:fail]; });
  ASSERT_EQ(list->code, 0) << list->text;
  EXPECT_TRUE([list->object isEqual:[NSArray arrayWithObject:@"mates"]]);
  auto deleted = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) { [m deleteConversationGroup:@"mates" succ:succ fail:fail]; });
  ASSERT_EQ(deleted->code, 0) << deleted->text;
  auto none = RunObject(^(ObjectSucc succ, V2KEVFail fail) { [m getConversationGroupList:succ fail:fail]; });
  ASSERT_EQ(none->code, 0) << none->text;
  ASSERT_NE(none->object, nil);  // an empty array, not nil
  EXPECT_EQ([(NSArray*)none->object count], 0u);

  auto set = Experimental(@"setConversationGroupOrderData", @"mates,work");
  ASSERT_EQ(set->code, 0) << set->text;
  auto get = Experimental(@"getConversationGroupOrderData", [NSNumber numberWithInt:5]);  // parameter ignored
  ASSERT_EQ(get->code, 0) << get->text;
  EXPECT_TRUE([get->object isEqual:@"mates,work"]);
}

TEST_F(V2KEVPushGroupRoadTest, RevokerLookupAnswersOnlyForLocalMessages) {
  auto none = Experimental(@"getMessageRevoker", [NSArray arrayWithObject:@"no-such-message"]);
  EXPECT_EQ(none->code, 6017);
  EXPECT_EQ(none->text, "local messages does exist");
  auto cleared = Experimental(@"clearLocalHistoryMessage",
                              @"{\"conversationID\":\"c2c_bob\",\"beginTimestamp\":0,\"endTimestamp\":0}");
  EXPECT_EQ(cleared->code, 0) << cleared->text;
}

}  // namespace
}  // namespace objc_road
