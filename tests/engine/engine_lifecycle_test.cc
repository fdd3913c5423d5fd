// The engine's start-up and shutdown, and the answers of its operations
// before Init, before login and with empty callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "core/storage/config/system_config.h"
#include "platform/base/platform_thread.h"
#include "testing/support/data_report_recorder.h"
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
  im::IMMessageCallback MessageFor(const std::string& name) {
    return [this, name](int32_t code, const std::string&, std::unique_ptr<im::Message>) { Add(name, code); };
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

// Keeps the log lines that reach it (from any logging thread).
class LogRecorder : public im::IMLogObserver {
 public:
  void OnLog(int, const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  bool Saw(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(EngineLifecycleTest, InitAndUninitRunInOrderOnTheLogicThread) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  auto connection = std::make_shared<ConnectionRecorder>();
  engine->SetConnectionObserver(connection);
  auto log = std::make_shared<LogRecorder>();
  engine->SetLogObserver(log);
  shared->journal()->Clear();

  shared->InitEngine();
  ASSERT_TRUE(engine->IsInited());
  EXPECT_EQ(shared->journal()->Steps(), (Strings{"offline_push.Init", "login.Init", "services.IDConvertorInit"}));
  // The long connection opened at once, before any login, and reported to
  // the app's observer through the proxy.
  EXPECT_TRUE(WaitUntil([&] { return connection->success.load() >= 1; }));
  EXPECT_GE(connection->connecting.load(), 1);
  // From Init on, log lines reach the app's log observers, the banner of the
  // log folder first, with the configuration in force.
  EXPECT_TRUE(log->Saw("InitSDK|"));
  EXPECT_TRUE(log->Saw("SDK APP ID:  " + std::to_string(shared->Config().sdk_app_id) + "\n"));
  EXPECT_TRUE(log->Saw("Init Path:   " + shared->Config().sdk_init_path + "\n"));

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
  EXPECT_TRUE(log->Saw("UnInitSDK|cost_time:"));
  // After Uninit the logger no longer reaches them.
  shared->engine()->WriteLog(im::kLogLevelError, "test", "test", 1, "after uninit");
  EXPECT_FALSE(log->Saw("after uninit"));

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

// SendMessage and InsertLocalMessage answer 6013 on the calling thread by the
// order of the app's calls, not by how far the logic thread has come: held
// behind a busy logic thread, a send made after Init has returned reaches the
// login check (6014), one made after Uninit has returned is refused at once.
TEST(EngineLifecycleTest, SendsFollowTheOrderOfInitAndUninitNotTheLogicThread) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  struct Step {
    const char* name;
    std::function<void()> start;  // Init or Uninit
    int32_t code;
  };
  const std::vector<Step> steps = {
      {"after Init", [&] { shared->StartInit(); }, 6014},
      {"after Uninit", [&] { engine->Uninit(); }, 6013},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    engine->logic_task_runner()->PostTask(FROM_HERE, base::BindOnce([released] { released.wait(); }));
    step.start();
    Answers answers;
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->receiver_user_id = "bob";
    engine->SendMessage(std::move(message), im::IMProgressCallback(), answers.MessageFor("SendMessage"));
    engine->InsertLocalMessage(std::make_unique<im::Message>(), answers.MessageFor("InsertLocalMessage"));
    // Refused at once, or waiting behind the held logic thread.
    const size_t at_once = answers.Got().size();
    release.set_value();
    ASSERT_TRUE(shared->Flush());
    EXPECT_EQ(at_once, step.code == 6013 ? 2u : 0u);
    EXPECT_EQ(answers.Got(), (std::vector<std::pair<std::string, int32_t>>{{"SendMessage", step.code},
                                                                          {"InsertLocalMessage", step.code}}));
  }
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

TEST(EngineLifecycleTest, InitAndUninitAreReportedAndEachUIComponentOncePerInit) {
  SharedEngine* shared = SharedEngine::Get();
  nerova::testing::DataReportRecorder recorder;
  const std::map<im::DoruComponentType, im::DoruStyleType> usage = {
      {im::kDoruComponentChat, im::kDoruStyleMinimalist}, {im::kDoruComponentCore, im::kDoruStyleClassic}};
  // Before Init only the failure is logged.
  shared->engine()->ReportDoruComponentUsage(usage);
  shared->InitEngine();
  shared->engine()->ReportDoruComponentUsage(usage);
  shared->engine()->ReportDoruComponentUsage({{im::kDoruComponentChat, im::kDoruStyleClassic}});
  shared->UninitEngine();
  shared->InitEngine();
  shared->engine()->ReportDoruComponentUsage({{im::kDoruComponentChat, im::kDoruStyleClassic}});
  shared->UninitEngine();

  std::vector<std::string> events;
  for (const auto& event : recorder.im_events()) {
    // Init (1), Uninit (2) and UI components (16) only: a connection the
    // engine starts after Init may report its result (3) before Uninit when
    // the machine is slow.
    if (event.event_type != 1 && event.event_type != 2 && event.event_type != 16) continue;
    std::string text = std::to_string(event.event_type);
    if (event.event_type == 1) text += ":" + event.extra_text;
    if (event.event_type == 16) text += ":" + std::to_string(event.code) + "=" + std::to_string(event.value);
    events.push_back(text);
  }
  // Components in ascending order with the style of their first report.
  EXPECT_EQ(events, (Strings{"1:API2.0", "16:1=0", "16:3=1", "2", "1:API2.0", "16:3=0", "2"}));
  bool uninit_line = false;
  for (const auto& line : recorder.log_events()) uninit_line |= line.text.rfind("UnInitSDK|cost_time:", 0) == 0;
  EXPECT_TRUE(uninit_line);
}

TEST(EngineLifecycleTest, NetworkAndProxyNoticesActOnlyAfterInit) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  auto log = std::make_shared<LogRecorder>();
  engine->SetLogObserver(log);
  nerova::testing::DataReportRecorder reports;
  im::NetworkInfo offline;
  offline.network_status = 1;
  // Before Init the notice is only logged (as a report: the logger has no
  // observer yet); the configuration keeps its facts.
  engine->NotifySystemNetworkChange(offline);
  ASSERT_TRUE(shared->Flush());
  bool logged_not_inited = false;
  for (const auto& event : reports.log_events()) {
    logged_not_inited |= event.text.rfind("Network changed|sdk_inited:false|", 0) == 0;
  }
  EXPECT_TRUE(logged_not_inited);

  shared->InitEngine();
  int32_t status = 0;
  ASSERT_TRUE(shared->RunOnLogicThread([&] { status = SystemConfig::GetInstance()->GetNetworkStatus(); }));
  EXPECT_EQ(status, 2);
  engine->NotifySystemNetworkChange(offline);
  // The proxy the configuration already holds changes nothing.
  engine->NotifyProxyInfoChange(shared->Config().proxy_info);
  ASSERT_TRUE(shared->RunOnLogicThread([&] { status = SystemConfig::GetInstance()->GetNetworkStatus(); }));
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(log->Saw("Network changed|sdk_inited:true|"));
  EXPECT_TRUE(log->Saw("the same proxy information is set"));
  shared->UninitEngine();
}

}  // namespace
}  // namespace engine_test
