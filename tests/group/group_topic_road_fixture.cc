/*
 * Runs the process-wide engine against a local test service for the topic tests, and lets them log
 * in, run code on the logic thread, create a community with topics and push group messages. SetUp
 * installs the module set, starts the service with its parts, adds the users, initialises the
 * engine and then registers for event 10029; TearDown takes this down from the other end. What the
 * engine reports lands in a list under a mutex or in an atomic counter, and the engine waiter is
 * then woken so that waiting tests look again.
 */
#include "tests/group/group_topic_road_fixture.h"

#include <ctime>

#include "core/engine/module/engine_module_factory.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/server/message_bodies.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/test_server_key.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {

// Returns a copy, so a test can walk it while further topics are being recorded.
std::vector<TopicEventRecorder::Changed> TopicEventRecorder::changed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changed_;
}

void TopicEventRecorder::OnTopicChanged(const std::string& community_id, const im::GroupTopicInfo& topic) {
  {
    // The lock ends before the waiter is woken, because a woken test may call changed(), which
    // takes the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.push_back(Changed{community_id, topic});
  }
  nerova::testing::EngineWaiters().Changed();
}

void GroupTopicRoadTest::SetUp() {
  // Must come before GetInstance below, since the engine keeps the modules it was first built
  // with.
  EngineModuleFactory::SetForProcess(MakeGroupTestModuleFactory());
  service_ = std::make_unique<nerova::testing::TestService>();
  ASSERT_TRUE(service_->Start());
  login_ = std::make_unique<nerova::testing::LoginService>(service_.get(), nerova::testing::kTestServerPrivateKeyHex);
  ids_ = std::make_unique<nerova::testing::IDService>(service_.get());
  messages_ = std::make_unique<nerova::testing::MessageService>(service_.get());
  contacts_ = std::make_unique<nerova::testing::RecentContactService>(service_.get(), messages_.get());
  pushes_ = std::make_unique<nerova::testing::MessagePushService>(service_.get(), login_.get(), messages_.get());
  groups_ = std::make_unique<nerova::testing::GroupService>(service_.get(), messages_.get(), contacts_.get());
  topics_ = std::make_unique<nerova::testing::GroupTopicService>(service_.get(), messages_.get(), groups_.get());
  for (const char* user : {"alice", "bob", "carol"}) {
    nerova::testing::TestUser added = login_->AddUser(user, std::string(user) + "-sig");
    ids_->AddUser(user, added.tiny_id);
  }
  engine_ = im::IMEngine::GetInstance();
  nerova::testing::InitEngineAgainstService(engine_, service_->user().sdk_app_id, service_->sso_port(),
                                            dir_.Child("data"), dir_.Child("log"));
  engine_->SetGroupObserver(recorder_);
  OnLogicThread([this, counter = reconnects_] {
    NotifyCenter::GetInstance()->Register(10029, this, base::BindRepeating(
                                                             [](std::shared_ptr<std::atomic<int>> counter) {
                                                               ++*counter;
                                                               nerova::testing::EngineWaiters().Changed();
                                                             },
                                                             counter));
  });
}

void GroupTopicRoadTest::TearDown() {
  // When the service fails to start, SetUp returns before engine_ is set, yet TearDown still runs.
  if (engine_ != nullptr) {
    // The notice centre outlives the test (the engine is process-wide).
    OnLogicThread([this] { NotifyCenter::GetInstance()->Unregister(10029, this); });
    EXPECT_TRUE(nerova::testing::ShutDownEngine(engine_));
  }
  if (service_) service_->Stop();
}

void GroupTopicRoadTest::Login(const std::string& user_id) {
  const char kCommunityList[] = "million_group_open_tcp_svc.get_group_list";
  // Counted before the login, so the wait needs a request newer than this one and an earlier login
  // in the same test cannot satisfy it.
  const size_t lists = groups_->Requests(kCommunityList);
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->Login(user_id, user_id + "-sig", std::move(cb)); }),
            0);
  // The modules' login steps run after the answer; the synchronisation
  // that follows them asks for the joined communities.
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return groups_->Requests(kCommunityList) > lists; }));
}

// A failed assertion here leaves only this helper; the calling test carries on.
void GroupTopicRoadTest::OnLogicThread(std::function<void()> fn) {
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, std::move(fn)));
}

// Members must not be empty, as the first one becomes the owner. The IDs are returned in ascending
// order.
std::vector<std::string> GroupTopicRoadTest::MakeCommunity(const std::vector<std::string>& members, int count) {
  messages_->groups().AddGroup(kCommunity, "Community", members);
  groups_->SetOwner(kCommunity, members.front());
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    // Padding to three digits, as in 7 to "t007", makes string order match creation order. It
    // holds for up to 1000 topics; a four-digit number would make the padding length wrap.
    ids.push_back(std::string(kCommunity) + "@TOPIC#_t" + std::string(3 - number.size(), '0') + number);
    nerova::testing::GroupTopicService::Topic topic;
    topic.name = "topic " + number;
    topics_->AddTopic(kCommunity, ids.back(), topic);
  }
  return ids;
}

uint64_t GroupTopicRoadTest::Deliver(const std::string& from, const std::string& group_id, const std::string& text,
                                     const std::vector<std::string>& members) {
  // Static, so the random value differs between messages across all tests of the process.
  static uint32_t counter = 0;
  std::shared_ptr<const nerova::testing::TestUser> sender = service_->users().FindByUserId(from);
  nerova::testing::TestMessage message;
  message.kind = nerova::testing::TestMessage::kKindGroup;
  message.sender_user_id = from;
  // An unknown sender does not stop the delivery; the message goes out with tiny ID 0.
  message.sender_tiny_id = sender != nullptr ? sender->tiny_id : 0;
  message.group_id = group_id;
  message.group_type = "Community";
  message.sdk_app_id = service_->user().sdk_app_id;
  message.random = 0x5f000000u + ++counter;
  message.server_time = static_cast<uint32_t>(std::time(nullptr));
  message.client_time = message.server_time;
  message.body = nerova::testing::MessageBodies::TextBody(text);
  return pushes_->DeliverGroup(message, members);
}

}  // namespace group_test
