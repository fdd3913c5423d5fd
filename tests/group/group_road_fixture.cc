#include "tests/group/group_road_fixture.h"

#include <algorithm>
#include <atomic>

#include "core/conversation/manager/conversation_module_factory.h"
#include "core/engine/module/engine_module_factory.h"
#include "core/group/info/group_info_logic.h"
#include "core/group/manager/group_manager.h"
#include "core/group/manager/group_module_factory.h"
#include "core/message/road/message_module_factory.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/null_conversation_observer.h"
#include "testing/support/test_server_key.h"

namespace group_test {

namespace {

struct EventLog {
  std::mutex mutex;
  std::vector<std::pair<int32_t, std::string>> events;
  std::vector<std::string> changes;
};

EventLog& Log() {
  static EventLog log;
  return log;
}

void Record(int32_t event, const std::string& group_id) {
  {
    std::lock_guard<std::mutex> lock(Log().mutex);
    Log().events.emplace_back(event, group_id);
  }
  nerova::testing::EngineWaiters().Changed();
}

// The synchronisations after login that ended in this process.
std::atomic<int> g_sync_finishes{0};

// Counts the ends of the synchronisations after login; ignores the rest.
class SyncCounter : public nerova::testing::NullConversationObserver {
 public:
  void OnSyncServerFinish(int32_t&, const std::string&) override {
    ++g_sync_finishes;
    nerova::testing::EngineWaiters().Changed();
  }
};

GroupManager* g_manager = nullptr;

// Owner of the fixture's notice registrations; they are dropped at the end
// of each test, because the engine (and its notice centre) outlives the
// tests that run in one process.
int g_owner = 0;

// Notes the group manager it makes, so tests can hand it what the notice
// handler would.
class NotingGroupModuleFactory : public GroupModuleFactory {
 public:
  using GroupModuleFactory::GroupModuleFactory;
  std::unique_ptr<GroupModule> CreateGroup() override {
    std::unique_ptr<GroupModule> module = GroupModuleFactory::CreateGroup();
    g_manager = static_cast<GroupManager*>(module.get());
    return module;
  }
};

}  // namespace

GroupManager* GroupRoadTest::manager() { return g_manager; }

void GroupRoadTest::SetUp() {
  // The log outlives the test (the engine is process-wide): what an earlier
  // test of this process recorded is not this test's.
  {
    std::lock_guard<std::mutex> lock(Log().mutex);
    Log().events.clear();
    Log().changes.clear();
  }
  EngineModuleFactory::SetForProcess(MakeGroupTestModuleFactory());
  service_ = std::make_unique<nerova::testing::TestService>();
  ASSERT_TRUE(service_->Start());
  login_ = std::make_unique<nerova::testing::LoginService>(service_.get(), nerova::testing::kTestServerPrivateKeyHex);
  ids_ = std::make_unique<nerova::testing::IDService>(service_.get());
  messages_ = std::make_unique<nerova::testing::MessageService>(service_.get());
  contacts_ = std::make_unique<nerova::testing::RecentContactService>(service_.get(), messages_.get());
  groups_ = std::make_unique<nerova::testing::GroupService>(service_.get(), messages_.get(), contacts_.get());
  for (const char* user : {"alice", "bob", "carol"}) {
    nerova::testing::TestUser added = login_->AddUser(user, std::string(user) + "-sig");
    ids_->AddUser(user, added.tiny_id);
  }
  engine_ = im::IMEngine::GetInstance();
  nerova::testing::InitEngineAgainstService(engine_, service_->user().sdk_app_id, service_->sso_port(),
                                            dir_.Child("data"), dir_.Child("log"));
  sync_observer_ = std::make_shared<SyncCounter>();
  engine_->SetConversationObserver(sync_observer_);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [] {
    NotifyCenter* center = NotifyCenter::GetInstance();
    center->Register(GroupManager::kGroupJoinedEvent, &g_owner,
                     base::BindRepeating([](const std::string& id) { Record(GroupManager::kGroupJoinedEvent, id); }));
    center->Register(GroupManager::kGroupLeftEvent, &g_owner,
                     base::BindRepeating([](const std::string& id) { Record(GroupManager::kGroupLeftEvent, id); }));
    center->Register(GroupInfoLogic::kGroupInfoChangedEvent, &g_owner,
                     base::BindRepeating([](const std::map<std::string, im::GroupInfoModifyParam>& changes) {
                       {
                         std::lock_guard<std::mutex> lock(Log().mutex);
                         for (const auto& [id, change] : changes) {
                           Log().changes.push_back(id + ":" + change.group_info.group_name);
                         }
                       }
                       nerova::testing::EngineWaiters().Changed();
                     }));
  }));
  // The engine is built once per process, by the first test that asks for
  // it, with the factory that test installed: one built with other modules
  // has no group manager noted, and the tests would call through a null one.
  ASSERT_NE(g_manager, nullptr) << "the process's engine was built without MakeGroupTestModuleFactory's modules";
}

std::unique_ptr<EngineModuleFactory> MakeGroupTestModuleFactory() {
  return std::make_unique<NotingGroupModuleFactory>(
      std::make_unique<ConversationModuleFactory>(std::make_unique<MessageModuleFactory>()));
}

void GroupRoadTest::TearDown() {
  if (engine_ != nullptr) {
    EXPECT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [] {
      NotifyCenter* center = NotifyCenter::GetInstance();
      for (int32_t event :
           {GroupManager::kGroupJoinedEvent, GroupManager::kGroupLeftEvent, GroupInfoLogic::kGroupInfoChangedEvent}) {
        center->Unregister(event, &g_owner);
      }
    }));
    EXPECT_TRUE(nerova::testing::ShutDownEngine(engine_));
  }
  if (service_) service_->Stop();
}

void GroupRoadTest::Login(const std::string& user_id) {
  const int finishes = g_sync_finishes.load();
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->Login(user_id, user_id + "-sig", std::move(cb)); }),
            0);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return g_sync_finishes.load() > finishes; }))
      << "the synchronisation after login never ended";
}

void GroupRoadTest::Logout() {
  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), 0);
}

std::vector<std::pair<int32_t, std::string>> GroupRoadTest::Events() {
  std::lock_guard<std::mutex> lock(Log().mutex);
  return Log().events;
}

}  // namespace group_test

namespace group_test {

std::vector<std::string> Sorted(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::string> GroupRoadTest::Changes() {
  std::lock_guard<std::mutex> lock(Log().mutex);
  return Log().changes;
}

void GroupRoadTest::ClearChanges() {
  std::lock_guard<std::mutex> lock(Log().mutex);
  Log().changes.clear();
}

bool GroupRoadTest::WaitForEvents(size_t count) {
  return nerova::testing::EngineWaiters().WaitUntil([&] { return Events().size() >= count; });
}

}  // namespace group_test
