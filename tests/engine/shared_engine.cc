#include "tests/engine/shared_engine.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/model/server/server_address.h"
#include "platform/base/bind.h"
#include "platform/base/time_delta.h"
#include "platform/base/waitable_event.h"
#include "testing/support/temp_dir.h"

namespace engine_test {

namespace {

// A static, not a member: its destructor runs at exit and removes the folder
// with everything the engine wrote there.
const nerova::testing::TempDir& EngineHome() {
  static const nerova::testing::TempDir dir;
  return dir;
}

}  // namespace

SharedEngine* SharedEngine::Get() {
  static SharedEngine* const instance = new SharedEngine();
  return instance;
}

SharedEngine::SharedEngine() {
  service_.Start();
  engine_ = new IMEngineImpl(&factory_);
}

bool SharedEngine::RunOnLogicThread(std::function<void()> task) {
  base::WaitableEvent done;
  engine_->logic_task_runner()->PostTask(FROM_HERE, base::BindOnce(
                                                        [](std::function<void()> task, base::WaitableEvent* done) {
                                                          if (task) task();
                                                          done->Signal();
                                                        },
                                                        std::move(task), &done));
  return done.TimedWait(base::Seconds(10));
}

const std::string& SharedEngine::home() const { return EngineHome().path(); }

bool SharedEngine::Flush() { return RunOnLogicThread(nullptr); }

im::SDKConfig SharedEngine::Config() const {
  im::SDKConfig config;
  config.sdk_app_id = 1400000001;
  config.sdk_init_path = EngineHome().Child("data");
  config.log_setting.log_file_path = EngineHome().Child("log");
  config.log_setting.enable_console_log = false;
  config.network_info.network_status = 2;
  return config;
}

void SharedEngine::StartInit() {
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
  engine_->SetCustomServerInfo(custom);
  engine_->Init(Config());
}

void SharedEngine::InitEngine() {
  StartInit();
  Flush();
}

void SharedEngine::UninitEngine() {
  engine_->Uninit();
  Flush();
}

namespace {

// Never destroyed: the engine's logic thread outlives main and may still
// report a change while the process runs its exit-time destructors.
std::mutex& ChangeMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

std::condition_variable& ChangeCondition() {
  static std::condition_variable* const condition = new std::condition_variable;
  return *condition;
}

}  // namespace

void NotifyChanged() {
  { std::lock_guard<std::mutex> lock(ChangeMutex()); }
  ChangeCondition().notify_all();
}

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(ChangeMutex());
  // The condition reads recorders that have locks of their own; it is
  // checked under the change lock so that no notification slips between a
  // check and the wait.
  return ChangeCondition().wait_until(lock, deadline, condition);
}

}  // namespace engine_test
