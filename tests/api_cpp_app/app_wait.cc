#include "tests/api_cpp_app/app_wait.h"

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVManager.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

namespace app_test {
namespace {

// Any key the library does not know: answered with 6017 on the main queue.
constexpr char kUnknownApi[] = "appTestMainQueueMark";

// Runs |on_answer| when the unknown call is answered.
class MarkCallback : public V2KEVValueCallback<V2KEVBaseObject> {
 public:
  explicit MarkCallback(std::function<void()> on_answer) : on_answer_(std::move(on_answer)) {}
  void OnSuccess(const V2KEVBaseObject&) override { on_answer_(); }
  void OnError(int, const V2KEVString&) override { on_answer_(); }

 private:
  std::function<void()> on_answer_;
};

// Holds the main queue in its handler until |opened| is ready, then deletes
// itself (a handler may delete its own object).
class HoldCallback : public V2KEVValueCallback<V2KEVBaseObject> {
 public:
  explicit HoldCallback(std::shared_future<void> opened) : opened_(std::move(opened)) {}
  void OnSuccess(const V2KEVBaseObject&) override { Release(); }
  void OnError(int, const V2KEVString&) override { Release(); }

 private:
  void Release() {
    opened_.wait();
    delete this;
  }
  std::shared_future<void> opened_;
};

void Mark(V2KEVValueCallback<V2KEVBaseObject>* callback) {
  const V2KEVString param("");
  V2KEVManager::GetInstance()->CallExperimentalAPI(kUnknownApi, &param, callback);
}

}  // namespace

std::recursive_mutex& Mutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex();
  return *mutex;
}

std::condition_variable_any& Changed() {
  static std::condition_variable_any* changed = new std::condition_variable_any();
  return *changed;
}

void Update(const std::function<void()>& change) {
  {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    change();
  }
  Changed().notify_all();
}

bool WaitFor(const std::function<bool()>& condition) {
  std::unique_lock<std::recursive_mutex> lock(Mutex());
  return Changed().wait_for(lock, std::chrono::seconds(30), condition);
}

bool OnMainQueue() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return std::strcmp(name, "main_queue") == 0;
}

bool DrainMainQueue() {
  std::promise<void> ran;
  std::future<void> done = ran.get_future();
  MarkCallback mark([&] { ran.set_value(); });
  Mark(&mark);
  // The mark is unregistered when it goes, so a late answer finds nobody.
  return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

MainQueueHold::MainQueueHold() { Mark(new HoldCallback(gate_.get_future().share())); }

void MainQueueHold::Release() {
  if (released_) return;
  released_ = true;
  gate_.set_value();
}

void SettleBeforeDestroy(bool was_called) {
  if (was_called && !OnMainQueue()) DrainMainQueue();
}

}  // namespace app_test
