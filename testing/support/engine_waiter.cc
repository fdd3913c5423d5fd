/*
 * Blocks a test thread until asynchronous engine work has finished. The helpers that wait hand
 * over a callback that sets a shared atomic flag and then calls Changed, while the caller sits in
 * WaitUntil on the one waiter from EngineWaiters. Shutdown goes in order: logout, Uninit, a task
 * on the logic thread, then the database close.
 */
#include "testing/support/engine_waiter.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/model/server/server_address.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"

namespace nerova::testing {

// The flags are set without the mutex; taking it here keeps the notify from falling between a
// waiter's check and its sleep.
void EngineWaiter::Changed() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

bool EngineWaiter::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The short wait also catches a condition that turns true without a call to Changed.
    changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}

EngineWaiter& EngineWaiters() {
  // Never deleted, so a callback arriving during static destruction still finds it.
  static EngineWaiter* const waiter = new EngineWaiter;
  return *waiter;
}

void InitEngineAgainstService(im::IMEngine* engine, uint32_t sdk_app_id, uint16_t sso_port,
                              const std::string& data_folder, const std::string& log_folder) {
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", sso_port)};
  engine->SetCustomServerInfo(custom);
  im::SDKConfig config;
  config.sdk_app_id = sdk_app_id;
  config.sdk_init_path = data_folder;
  config.log_setting.log_file_path = log_folder;
  config.log_setting.enable_console_log = false;
  config.network_info.network_status = 2;
  engine->Init(config);
}

int32_t CallEngineAndWait(const std::function<void(im::IMCallback)>& operation) {
  struct Answer {
    std::atomic<bool> answered{false};
    std::atomic<int32_t> code{-1};
  };
  // Shared with the callback: an answer after the deadline finds it alive.
  auto answer = std::make_shared<Answer>();
  operation([answer](int32_t c, const std::string&) {
    // Stored before answered, so a waiter that sees the flag reads the final code.
    answer->code = c;
    answer->answered = true;
    EngineWaiters().Changed();
  });
  if (!EngineWaiters().WaitUntil([&] { return answer->answered.load(); })) return -1;
  return answer->code.load();
}

// After false, fn may still run later, so whatever it refers to must outlive the wait.
bool RunOnEngineLogicThread(im::IMEngine* engine, std::function<void()> fn) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  engine->PostDelayedTask(0, [done, fn = std::move(fn)](int32_t, const std::string&) {
    fn();
    *done = true;
    EngineWaiters().Changed();
  });
  return EngineWaiters().WaitUntil([&] { return done->load(); });
}

void WhenDatabaseClosed(std::function<void()> closed) {
  // Asked again, the close answers behind the one the engine posted (or at
  // once when that one has already run).
  Database::GetInstance()->Uninit(base::BindOnce(
      [](std::function<void()> closed, int, const std::string&) { closed(); }, std::move(closed)));
}

bool WaitForEngineUninit(im::IMEngine* engine) {
  auto closed = std::make_shared<std::atomic<bool>>(false);
  const bool ran = RunOnEngineLogicThread(engine, [closed] {
    WhenDatabaseClosed([closed] {
      *closed = true;
      EngineWaiters().Changed();
    });
  });
  return ran && EngineWaiters().WaitUntil([&] { return closed->load(); });
}

bool ShutDownEngine(im::IMEngine* engine) {
  bool logged_out = true;
  if (!engine->GetLoginUserID().empty()) {
    // Only -1, which a timeout yields, counts as failure; a logout answered with code 5 passes.
    logged_out = CallEngineAndWait([engine](im::IMCallback cb) { engine->Logout(std::move(cb)); }) != -1;
  }
  engine->Uninit();
  // The wait stands first so that it runs even when the logout failed.
  return WaitForEngineUninit(engine) && logged_out;
}

}  // namespace nerova::testing
