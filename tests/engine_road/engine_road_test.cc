// The engine's whole road with the real login module against the local
// test service: start-up, login by ticket exchange, the synchronisation,
// re-online after the connection drops (event 10029), logout, kick-out and
// shutdown. A binary of its own: the engine, the long connection and the
// database are process-wide, one client per process.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/server/login_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/null_conversation_observer.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"

namespace {

// Never destroyed: the engine's threads outlive main and may still report a
// change while the process runs its exit-time destructors.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;

void Changed() {
  { std::lock_guard<std::mutex> lock(g_mutex); }
  g_changed.notify_all();
}

bool WaitUntil(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(g_mutex);
  return g_changed.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(30), condition);
}

class Recorder : public im::IMConnectionObserver,
                 public im::IMUserStatusObserver,
                 public nerova::testing::NullConversationObserver {
 public:
  void OnConnecting() override {}
  void OnConnectSuccess() override { Bump(&connected); }
  void OnConnectFailed(int32_t, const std::string&) override {}
  void OnConnectionClosed() override {}
  void OnKickedOffline() override { Bump(&kicked); }
  void OnUserSigExpired() override {}
  void OnSyncServerStart() override { Bump(&sync_starts); }
  void OnSyncServerFinish(int32_t& code, const std::string&) override {
    if (code == 0) Bump(&sync_finishes);
  }

  std::atomic<int> connected{0};
  std::atomic<int> kicked{0};
  std::atomic<int> sync_starts{0};
  std::atomic<int> sync_finishes{0};
  std::atomic<int> reconnected{0};

  static void Bump(std::atomic<int>* counter) {
    ++*counter;
    Changed();
  }
};

// Counts the log lines that hold a phrase (from any logging thread).
class PhraseCounter : public im::IMLogObserver {
 public:
  explicit PhraseCounter(std::string phrase) : phrase_(std::move(phrase)) {}
  void OnLog(int, const std::string& line) override {
    if (line.find(phrase_) != std::string::npos) ++count;
  }
  std::atomic<int> count{0};

 private:
  const std::string phrase_;
};

// Runs |fn| on the logic thread (PostDelayedTask answers there) and waits.
void OnLogicThread(im::IMEngine* engine, std::function<void()> fn) {
  std::atomic<bool> done{false};
  engine->PostDelayedTask(0, [&](int32_t, const std::string&) {
    fn();
    done = true;
    Changed();
  });
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
}

int32_t Call(const std::function<void(im::IMCallback)>& operation) {
  std::atomic<int> answers{0};
  std::atomic<int32_t> code{-1};
  operation([&](int32_t c, const std::string&) {
    code = c;
    ++answers;
    Changed();
  });
  EXPECT_TRUE(WaitUntil([&] { return answers.load() > 0; }));
  return code.load();
}

TEST(EngineRoadTest, LoginSynchroniseReconnectLogoutKickOutAndShutDown) {
  nerova::testing::TestService service;
  ASSERT_TRUE(service.Start());
  nerova::testing::LoginService login_service(&service, nerova::testing::kTestServerPrivateKeyHex);
  login_service.AddUser("alice", "alice-sig");
  nerova::testing::TempDir dir;

  im::IMEngine* engine = im::IMEngine::GetInstance();
  auto recorder = std::make_shared<Recorder>();
  auto interrupted = std::make_shared<PhraseCounter>("login ticket has changed");
  engine->SetLogObserver(interrupted);
  engine->SetConnectionObserver(recorder);
  engine->SetUserStatusObserver(recorder);
  engine->SetConversationObserver(recorder);
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service.sso_port())};
  engine->SetCustomServerInfo(custom);
  im::SDKConfig config;
  config.sdk_app_id = service.user().sdk_app_id;
  config.sdk_init_path = dir.Child("data");
  config.log_setting.log_file_path = dir.Child("log");
  config.log_setting.enable_console_log = false;
  config.network_info.network_status = 2;
  engine->Init(config);
  ASSERT_TRUE(WaitUntil([&] { return recorder->connected.load() >= 1; }));

  ASSERT_EQ(Call([&](im::IMCallback cb) { engine->Login("alice", "alice-sig", cb); }), 0);
  EXPECT_EQ(engine->GetLoginUserID(), "alice");
  EXPECT_EQ(engine->GetLoginStatus(), im::IMEngine::kLoginStatusLogined);
  ASSERT_TRUE(WaitUntil([&] { return recorder->sync_finishes.load() == 1; }));
  // The login's ticket was in place before its synchronisation asked
  // anything: no request of it was interrupted, and it ran once.
  EXPECT_EQ(interrupted->count.load(), 0);
  EXPECT_EQ(recorder->sync_starts.load(), 1);

  // The connection drops and comes back: the login module goes online
  // again, the engine synchronises and posts 10029.
  const int owner = 0;
  OnLogicThread(engine, [&] {
    NotifyCenter::GetInstance()->Register(
        10029, &owner, base::BindRepeating(&Recorder::Bump, &recorder->reconnected));
  });
  service.ResetConnections();
  ASSERT_TRUE(WaitUntil([&] { return recorder->reconnected.load() == 1 && recorder->sync_finishes.load() == 2; }));
  EXPECT_EQ(engine->GetLoginUserID(), "alice");
  OnLogicThread(engine, [&] { NotifyCenter::GetInstance()->Unregister(10029, &owner); });

  ASSERT_EQ(Call([&](im::IMCallback cb) { engine->Logout(cb); }), 0);
  EXPECT_EQ(engine->GetLoginUserID(), "");
  EXPECT_EQ(engine->GetLoginStatus(), im::IMEngine::kLoginStatusUnLogined);

  // Logged in again, then kicked out by the server.
  ASSERT_EQ(Call([&](im::IMCallback cb) { engine->Login("alice", "alice-sig", cb); }), 0);
  // The login answered after the server put the session online.
  ASSERT_NE(login_service.KickOut("alice", "", 1, 2), 0u);
  ASSERT_TRUE(WaitUntil([&] { return recorder->kicked.load() == 1; }));
  EXPECT_EQ(engine->GetLoginUserID(), "");

  engine->Uninit();
  std::atomic<int32_t> after{-1};
  engine->Logout([&](int32_t code, const std::string&) {
    after = code;
    Changed();
  });
  ASSERT_TRUE(WaitUntil([&] { return after.load() != -1; }));
  EXPECT_EQ(after.load(), 6013);

  // A new run over the same folder, where alice's ticket is stored: until
  // somebody logs in, nothing speaks for her.
  const int connected_before = recorder->connected.load();
  engine->SetCustomServerInfo(custom);
  engine->Init(config);
  ASSERT_TRUE(WaitUntil([&] { return recorder->connected.load() > connected_before; }));
  std::string current_user = "unset";
  OnLogicThread(engine, [&] {
    auto ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
    current_user = ticket ? ticket->user_id : "";
  });
  EXPECT_EQ(current_user, "");
  EXPECT_EQ(engine->GetLoginUserID(), "");
  EXPECT_NE(SystemConfig::GetInstance()->GetTicket("alice"), nullptr);
  engine->Uninit();
  EXPECT_TRUE(nerova::testing::WaitForEngineUninit(engine));
  service.Stop();
}

}  // namespace
