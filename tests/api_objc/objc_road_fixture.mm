#include "tests/api_objc/objc_road_fixture.h"

#include <cstdlib>
#include <ctime>

#include "api/objc/V2KEVManager+Conversation.h"
#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "platform/apple/network_reachability.h"
#include "testing/server/message_bodies.h"
#include "testing/support/test_server_key.h"

// Counts the ends of the conversation synchronisation after a login.
@interface SyncWatcher : NSObject <V2KEVConversationListener> {
 @public
  int ends;
}
@end

@implementation SyncWatcher
- (void)onSyncServerFinish {
  ++ends;
}
- (void)onSyncServerFailed {
  ++ends;
}
@end

namespace objc_road {

AnswerBlocks::AnswerBlocks(std::shared_ptr<Answer> answer) {
  V2KEVSucc succ = ^{
    answer->Note(0, nil);
  };
  V2KEVFail fail = ^(int code, NSString* desc) {
    answer->Note(code, desc);
  };
  succ_ = Block_copy(succ);
  fail_ = Block_copy(fail);
}

AnswerBlocks::~AnswerBlocks() {
  Block_release(succ_);
  Block_release(fail_);
}

void ObjcRoadTest::SetUp() {
  // First, so that the engine is built with the manager's modules.
  manager_ = [V2KEVManager sharedInstance];
  // The manager's folders default to the XDG folders under $HOME.
  setenv("HOME", home_.path().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  platform::apple::NetworkReachability::SetFlagsForTesting(platform::apple::kReachabilityFlagReachable);
  service_ = std::make_unique<nerova::testing::TestService>();
  ASSERT_TRUE(service_->Start());
  login_ = std::make_unique<nerova::testing::LoginService>(service_.get(), nerova::testing::kTestServerPrivateKeyHex);
  ids_ = std::make_unique<nerova::testing::IDService>(service_.get());
  messages_ = std::make_unique<nerova::testing::MessageService>(service_.get());
  pushes_ = std::make_unique<nerova::testing::MessagePushService>(service_.get(), login_.get(), messages_.get());
  contacts_ = std::make_unique<nerova::testing::RecentContactService>(service_.get(), messages_.get());
  for (const char* user : {"alice", "bob", "carol"}) {
    nerova::testing::TestUser added = login_->AddUser(user, std::string(user) + "-sig");
    ids_->AddUser(user, added.tiny_id);
  }
  messages_->groups().AddGroup(kGroup, "Public", {"alice", "bob"});
  pushes_->SetGroupMembers(kGroup, {"alice", "bob"});
  now_ = static_cast<uint32_t>(std::time(nullptr));
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_->sso_port())};
  im::IMEngine::GetInstance()->SetCustomServerInfo(custom);
}

void ObjcRoadTest::TearDown() {
  if (manager_ != nil) {
    auto answer = std::make_shared<Answer>();
    AnswerBlocks blocks(answer);
    if ([manager_ getLoginUser] != nil) {
      [manager_ logout:blocks.succ() fail:blocks.fail()];
      nerova::testing::DrainMainQueueUntil([&] { return answer->calls > 0; });
    }
    [manager_ unInitSDK];
    nerova::testing::DrainMainQueue();
  }
  if (service_) service_->Stop();
  platform::apple::NetworkReachability::SetFlagsForTesting(std::nullopt);
}

void ObjcRoadTest::InitAndLogin(const std::string& user) {
  ASSERT_TRUE([manager_ initSDK:static_cast<int>(service_->user().sdk_app_id) config:nil]);
  // The login is complete for the tests once the conversation list has
  // been synchronised too (a group send asks the conversation first).
  SyncWatcher* watcher = [[[SyncWatcher alloc] init] autorelease];
  [manager_ addConversationListener:watcher];
  auto answer = std::make_shared<Answer>();
  AnswerBlocks blocks(answer);
  NSString* sig = [NSString stringWithUTF8String:(user + "-sig").c_str()];
  [manager_ login:[NSString stringWithUTF8String:user.c_str()] userSig:sig succ:blocks.succ() fail:blocks.fail()];
  ASSERT_TRUE(nerova::testing::DrainMainQueueUntil([&] { return answer->calls > 0; }));
  ASSERT_EQ(answer->code, 0) << answer->text;
  ASSERT_TRUE(nerova::testing::DrainMainQueueUntil([&] { return watcher->ends > 0; }));
  [manager_ removeConversationListener:watcher];
}

nerova::testing::TestMessage ObjcRoadTest::C2CText(const std::string& from, const std::string& to, uint32_t time,
                                                   const std::string& text) const {
  nerova::testing::TestMessage m;
  auto sender = service_->users().FindByUserId(from);
  auto receiver = service_->users().FindByUserId(to);
  m.sender_user_id = from;
  m.sender_tiny_id = sender ? sender->tiny_id : 0;
  m.receiver_user_id = to;
  m.receiver_tiny_id = receiver ? receiver->tiny_id : 0;
  m.sdk_app_id = service_->user().sdk_app_id;
  m.sequence = time;
  m.random = time * 7u + 1;
  m.server_time = time;
  m.client_time = time;
  m.body = nerova::testing::MessageBodies::TextBody(text);
  return m;
}

nerova::testing::TestMessage ObjcRoadTest::GroupText(const std::string& from, uint32_t time,
                                                     const std::string& text) const {
  nerova::testing::TestMessage m = C2CText(from, "", time, text);
  m.kind = nerova::testing::TestMessage::kKindGroup;
  m.receiver_tiny_id = 0;
  m.group_id = kGroup;
  m.group_type = "Public";
  m.sequence = 0;
  return m;
}

}  // namespace objc_road
