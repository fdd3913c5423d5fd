// The engine's start-up and shutdown, and the answers of its operations
// before Init, before login and with empty callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "platform/base/platform_thread.h"
#include "tests/engine/recording_observers.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

using Strings = std::vector<std::string>;

// Every answer an operation gave: its code and whether it came on the
// logic thread.
class Answers {
 public:
  im::IMCallback For(const std::string& name) {
    return [this, name](int32_t code, const std::string&) { Add(name, code); };
  }
  template <typename T>
  im::IMValueCallback<T> ValueFor(const std::string& name) {
    return [this, name](int32_t code, const std::string&, const T&) { Add(name, code); };
  }
  std::vector<std::pair<std::string, int32_t>> Got() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }
  bool AllOnLogicThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_on_logic_;
  }

 private:
  void Add(const std::string& name, int32_t code) {
    const bool on_logic = base::PlatformThread::GetName() == IMEngineImpl::kLogicThreadName;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.emplace_back(name, code);
      all_on_logic_ = all_on_logic_ && on_logic;
    }
    NotifyChanged();
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, int32_t>> got_;
  bool all_on_logic_ = true;
};

// Calls each operation that answers through a callback with |answers|'s
// callbacks (or, with |answers| null, with empty ones).
void CallEveryOperation(IMEngineImpl* engine, Answers* answers) {
  auto cb = [&](const std::string& name) { return answers ? answers->For(name) : im::IMCallback(); };
  engine->Login("alice", "sig", cb("Login"));
  engine->Logout(cb("Logout"));
  engine->InitLocalStorage("alice", cb("InitLocalStorage"));
  engine->GetServerConfigUInt64("key", answers ? answers->ValueFor<uint64_t>("GetServerConfigUInt64")
                                               : im::IMValueCallback<uint64_t>());
  engine->SetOfflinePushToken(im::OfflinePushToken(), cb("SetOfflinePushToken"));
  engine->SetOfflinePushConfig(im::OfflinePushConfig(), cb("SetOfflinePushConfig"));
  engine->GetOfflinePushConfig(answers ? answers->ValueFor<im::OfflinePushConfig>("GetOfflinePushConfig")
                                       : im::IMValueCallback<im::OfflinePushConfig>());
  engine->DoEnterBackground(im::EnterBackgroundParam(), cb("DoEnterBackground"));
  engine->DoEnterForeground(im::EnterForegroundParam(), cb("DoEnterForeground"));
}

TEST(EngineLifecycleTest, InitAndUninitRunInOrderOnTheLogicThread) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  auto connection = std::make_shared<ConnectionRecorder>();
  engine->SetConnectionObserver(connection);
  shared->journal()->Clear();

  shared->InitEngine();
  ASSERT_TRUE(engine->IsInited());
  EXPECT_EQ(shared->journal()->Steps(), (Strings{"offline_push.Init", "login.Init", "services.IDConvertorInit"}));
  // The long connection opened at once, before any login, and reported to
  // the app's observer through the proxy.
  EXPECT_TRUE(WaitUntil([&] { return connection->success.load() >= 1; }));
  EXPECT_GE(connection->connecting.load(), 1);

  // A second Init changes nothing.
  im::SDKConfig other = shared->Config();
  other.sdk_app_id = 42;
  engine->Init(other);
  ASSERT_TRUE(shared->Flush());
  EXPECT_EQ(shared->journal()->Steps().size(), 3u);

  // Uninit called on the logic thread still runs later, as a posted task.
  shared->journal()->Clear();
  bool inited_right_after_call = false;
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    engine->Uninit();
    inited_right_after_call = engine->IsInited();
  }));
  ASSERT_TRUE(shared->Flush());
  EXPECT_TRUE(inited_right_after_call);
  EXPECT_FALSE(engine->IsInited());
  EXPECT_EQ(shared->journal()->Steps(),
            (Strings{"services.StopQualityReport", "relationship.OnLogout", "group.OnLogout", "conversation.Uninit",
                     "message.Uninit", "login.Uninit", "services.IDConvertorUninit",
                     "services.ClearSensitiveWordFilter", "signaling.Uninit", "offline_push.Uninit", "misc.Uninit"}));
  EXPECT_TRUE(shared->journal()->AllOnLogicThread());

  // Uninit while not initialised does nothing.
  shared->journal()->Clear();
  shared->UninitEngine();
  EXPECT_TRUE(shared->journal()->Steps().empty());
}

TEST(EngineLifecycleTest, EveryOperationAnswersOnceWith6013BeforeInitAnd6014BeforeLogin) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  ASSERT_FALSE(engine->IsInited());

  Answers before;
  CallEveryOperation(engine, &before);
  // Empty callbacks are never called (and never crash the process).
  CallEveryOperation(engine, nullptr);
  ASSERT_TRUE(shared->Flush());
  const std::vector<std::pair<std::string, int32_t>> expected_before = {
      {"Login", 6013},           {"Logout", 6013},           {"InitLocalStorage", 6013},
      {"GetServerConfigUInt64", 6013}, {"SetOfflinePushToken", 6013}, {"SetOfflinePushConfig", 6013},
      {"GetOfflinePushConfig", 6013},  {"DoEnterBackground", 6013},   {"DoEnterForeground", 6013}};
  EXPECT_EQ(before.Got(), expected_before);
  EXPECT_TRUE(before.AllOnLogicThread());

  shared->InitEngine();
  Answers after;
  engine->GetServerConfigUInt64("absent key", after.ValueFor<uint64_t>("GetServerConfigUInt64"));
  engine->SetOfflinePushToken(im::OfflinePushToken(), after.For("SetOfflinePushToken"));
  engine->SetOfflinePushConfig(im::OfflinePushConfig(), after.For("SetOfflinePushConfig"));
  engine->GetOfflinePushConfig(after.ValueFor<im::OfflinePushConfig>("GetOfflinePushConfig"));
  engine->DoEnterBackground(im::EnterBackgroundParam(), after.For("DoEnterBackground"));
  engine->DoEnterForeground(im::EnterForegroundParam(), after.For("DoEnterForeground"));
  CallEveryOperation(engine, nullptr);
  ASSERT_TRUE(shared->Flush());
  const std::vector<std::pair<std::string, int32_t>> expected_after = {
      {"GetServerConfigUInt64", 0}, {"SetOfflinePushToken", 6014}, {"SetOfflinePushConfig", 6014},
      {"GetOfflinePushConfig", 6014}, {"DoEnterBackground", 6014},  {"DoEnterForeground", 6014}};
  EXPECT_EQ(after.Got(), expected_after);
  shared->UninitEngine();
}

TEST(EngineLifecycleTest, InitLocalStorageRefusesAUserIDThatWouldLeaveItsFolder) {
  SharedEngine* shared = SharedEngine::Get();
  shared->InitEngine();
  const std::vector<std::string> bad_ids = {"..", "../evil", "a/b", std::string("a\0b", 3)};
  Answers answers;
  for (const std::string& id : bad_ids) shared->engine()->InitLocalStorage(id, answers.For(id));
  ASSERT_TRUE(WaitUntil([&] { return answers.Got().size() == bad_ids.size(); }));
  for (const auto& [id, code] : answers.Got()) EXPECT_EQ(code, 6017) << id;
  // Nothing was made outside the data folder, nor inside it for these IDs.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shared->home())) {
    EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(shared->home()) / "evil"));
  shared->UninitEngine();
}

TEST(EngineLifecycleTest, PostDelayedTaskRunsBehindQueuedTasksAndSkipsAnEmptyCallback) {
  SharedEngine* shared = SharedEngine::Get();
  std::vector<std::string> order;
  std::mutex mutex;
  auto add = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(what);
  };
  shared->engine()->logic_task_runner()->PostTask(FROM_HERE, base::BindOnce([&] { add("queued"); }));
  shared->engine()->PostDelayedTask(0, [&](int32_t code, const std::string& message) {
    add("delayed " + std::to_string(code) + " " + message);
  });
  shared->engine()->PostDelayedTask(0, im::IMCallback());
  ASSERT_TRUE(shared->Flush());
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(order, (Strings{"queued", "delayed 0 succ"}));
}

}  // namespace
}  // namespace engine_test
