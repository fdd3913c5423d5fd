// Signaling through V2KEVManager against the local test service, with bob
// as the scriptable client in a process of his own: alice invites bob, he
// sees the invitation and accepts, and alice's listener hears the
// acceptance once, on the main queue; the ID returned at once is the one
// both sides use, and bob's answer read from his message gives the
// invitation with the accept action. Without a login an invitation still
// returns its ID and the engine's refusal arrives on the main queue.
#include <optional>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/V2KEVManager+Signaling.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVSignalingInfo.h"
#include "testing/support/test_client_process.h"
#include "tests/api_objc/object_answer.h"
#include "tests/api_objc/objc_road_fixture.h"

@interface InvitationRecorder : NSObject <V2KEVSignalingListener> {
 @public
  std::vector<std::string>* accepted;
  bool off_main_queue;
}
@end

@implementation InvitationRecorder
- (instancetype)init {
  self = [super init];
  accepted = new std::vector<std::string>();
  return self;
}
- (void)dealloc {
  delete accepted;
  [super dealloc];
}
- (void)onInviteeAccepted:(NSString*)inviteID invitee:(NSString*)invitee data:(NSString*)data {
  if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) off_main_queue = true;
  accepted->push_back(std::string([inviteID UTF8String]) + " " + [invitee UTF8String] + " " +
                      (data != nil ? [data UTF8String] : "(nil)"));
}
@end

// Keeps the messages alice receives.
@interface ReceivedMessages : NSObject <V2KEVAdvancedMsgListener> {
 @public
  NSMutableArray* messages;
}
@end

@implementation ReceivedMessages
- (instancetype)init {
  self = [super init];
  messages = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [messages release];
  [super dealloc];
}
- (void)onRecvNewMessage:(V2KEVMessage*)msg {
  [messages addObject:msg];
}
@end

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;
using nerova::testing::TestClientProcess;

constexpr std::chrono::milliseconds kLongWait{30000};

class V2KEVSignalingRoadTest : public ObjcRoadTest {
 protected:
  // Bob's client, logged in with signaling on.
  void StartBob() {
    bob_ = std::make_unique<TestClientProcess>(NEROVA_TESTCLIENT_PATH, "bob");
    ASSERT_TRUE(bob_->Start());
    nerova::testing::ServiceEndpoint endpoint{service_->user().sdk_app_id, service_->sso_port(),
                                              login_->public_key_hex()};
    ASSERT_TRUE(bob_->Init(endpoint, "phone-b"));
    ASSERT_EQ(bob_->Login("bob", "bob-sig", kLongWait), 0);
    ASSERT_TRUE(bob_->Expect("^event sync_finish code=0 ", kLongWait));
    ASSERT_TRUE(bob_->Send("signaling on"));
    ASSERT_TRUE(bob_->Expect("^result signaling code=0", kLongWait));
  }

  void TearDown() override {
    bob_.reset();
    ObjcRoadTest::TearDown();
  }

  std::unique_ptr<TestClientProcess> bob_;
};

TEST_F(V2KEVSignalingRoadTest, AliceHearsBobsAcceptanceOnce) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  InvitationRecorder* recorder = [[[InvitationRecorder alloc] init] autorelease];
  [manager_ addSignalingListener:recorder];
  ReceivedMessages* received = [[[ReceivedMessages alloc] init] autorelease];
  [manager_ addAdvancedMsgListener:received];
  nerova::testing::DrainMainQueue();
  ASSERT_NO_FATAL_FAILURE(StartBob());

  auto sent = std::make_shared<ObjectAnswer>();
  NSString* invite_id = [manager_ invite:@"bob"
                                    data:@"ring"
                          onlineUserOnly:NO
                         offlinePushInfo:nil
                                 timeout:60
                                    succ:^{ sent->Note(0, nil, nil); }
                                    fail:^(int code, NSString* desc) { sent->Note(code, desc, nil); }];
  ASSERT_NE(invite_id, nil);
  const std::string call_id = [invite_id UTF8String];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return sent->calls > 0; }));
  ASSERT_EQ(sent->code, 0) << sent->text;
  EXPECT_TRUE(sent->on_main_queue);

  const std::optional<std::string> invitation = bob_->WaitFor("^event invitation id=" + call_id + " ", kLongWait);
  ASSERT_TRUE(invitation.has_value());
  EXPECT_NE(invitation->find("inviter=alice"), std::string::npos) << *invitation;
  ASSERT_TRUE(bob_->Send("invite_accept " + call_id + " data=ok"));
  ASSERT_TRUE(bob_->Expect("^result invite_accept code=0", kLongWait));

  ASSERT_TRUE(DrainMainQueueUntil([&] { return !recorder->accepted->empty(); }));
  // Bob's flush has run and alice's engine has answered a later request:
  // a second acceptance would have come by now.
  ASSERT_TRUE(bob_->Settle());
  auto cancel = RunVoid(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ cancel:invite_id data:nil succ:succ fail:fail];
  });
  EXPECT_EQ(cancel->code, 8010);  // answered: nothing left to cancel
  EXPECT_EQ(*recorder->accepted, std::vector<std::string>{call_id + " bob ok"});
  EXPECT_FALSE(recorder->off_main_queue);

  // The acceptance came as bob's message: it reads back as the invitation
  // with the accept action.
  ASSERT_TRUE(DrainMainQueueUntil([&] { return [received->messages count] > 0; }));
  V2KEVSignalingInfo* info = [manager_ getSignallingInfo:[received->messages lastObject]];
  ASSERT_NE(info, nil);
  EXPECT_TRUE([[info inviteID] isEqualToString:invite_id]);
  EXPECT_TRUE([[info inviter] isEqualToString:@"alice"]);
  EXPECT_TRUE([[info inviteeList] isEqual:[NSArray arrayWithObject:@"bob"]]);
  EXPECT_TRUE([[info data] isEqualToString:@"ok"]);
  EXPECT_EQ([info actionType], 3);
  [manager_ removeAdvancedMsgListener:received];
  [manager_ removeSignalingListener:recorder];
}

TEST_F(V2KEVSignalingRoadTest, AnInvitationBeforeLoginReturnsItsIDAndFailsOnTheMainQueue) {
  ASSERT_TRUE([manager_ initSDK:static_cast<int>(service_->user().sdk_app_id) config:nil]);
  auto failed = std::make_shared<ObjectAnswer>();
  NSString* invite_id = [manager_ invite:@"bob"
                                    data:nil
                          onlineUserOnly:YES
                         offlinePushInfo:nil
                                 timeout:0
                                    succ:^{ failed->Note(0, nil, nil); }
                                    fail:^(int code, NSString* desc) { failed->Note(code, desc, nil); }];
  EXPECT_GT([invite_id length], 0u);
  EXPECT_EQ(failed->calls, 0);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return failed->calls > 0; }));
  EXPECT_EQ(failed->code, 6014);
  EXPECT_EQ(failed->text, "not login");
  EXPECT_TRUE(failed->on_main_queue);
}

}  // namespace
}  // namespace objc_road
