// Helpers of the C++ interface tests: a callback and a listener that record
// what reached them, and a wait on an event with a deadline.
#ifndef NEROVA_TESTS_API_CPP_API_TEST_SUPPORT_H_
#define NEROVA_TESTS_API_CPP_API_TEST_SUPPORT_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVListener.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/main_queue_poster.h"

namespace api_test {

inline std::recursive_mutex& Mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
inline std::condition_variable_any& Changed() {
  static std::condition_variable_any changed;
  return changed;
}

// Waits up to 30 s for |condition|, re-tested whenever a recorder changes
// (the recorders lock the same recursive mutex, so predicates may read them).
inline bool WaitFor(const std::function<bool()>& condition) {
  std::unique_lock<std::recursive_mutex> lock(Mutex());
  return Changed().wait_for(lock, std::chrono::seconds(30), condition);
}

// Returns once every task queued on the main queue before the call has run
// (the queue is served by its own thread).
inline void DrainMainQueue() {
  std::mutex mutex;
  std::condition_variable done;
  bool ran = false;
  platform::MainQueuePoster::GetInstance()->PostTask([&] {
    std::lock_guard<std::mutex> lock(mutex);
    ran = true;
    done.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  done.wait(lock, [&] { return ran; });
}

inline bool OnMainQueue() { return platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread(); }

// True when a handler may be running on the main queue's own thread while the
// caller runs (in manual mode the caller runs the handlers itself).
inline bool HandlersRunElsewhere() {
  return !OnMainQueue() && platform::MainQueuePoster::GetInstance()->IsServedByItsThread();
}

// A callback may be destroyed only once its handler has returned (the
// interface's rule for objects destroyed off the main queue): a test that saw
// the handler's record from its own thread lets the main queue finish the
// handler before the recorder goes.
class RecordingCallback : public V2KEVCallback {
 public:
  ~RecordingCallback() override {
    if (calls() > 0 && HandlersRunElsewhere()) DrainMainQueue();
  }
  void OnSuccess() override { Record(0, ""); }
  void OnError(int code, const V2KEVString& desc) override { Record(code, desc.CString()); }

  int calls() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return calls_; }
  int code() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return code_; }
  std::string desc() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return desc_; }
  bool on_main_queue() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return on_main_queue_; }

 private:
  void Record(int code, const std::string& desc) {
    {
      std::lock_guard<std::recursive_mutex> lock(Mutex());
      ++calls_;
      code_ = code;
      desc_ = desc;
      on_main_queue_ = OnMainQueue();
    }
    Changed().notify_all();
  }

  int calls_ = 0;
  int code_ = -1;
  std::string desc_;
  bool on_main_queue_ = false;
};

// A value callback that keeps the last value or error it was given.
template <typename T>
class RecordingValueCallback : public V2KEVValueCallback<T> {
 public:
  ~RecordingValueCallback() override {
    if (calls() > 0 && HandlersRunElsewhere()) DrainMainQueue();
  }
  void OnSuccess(const T& value) override {
    {
      std::lock_guard<std::recursive_mutex> lock(Mutex());
      value_ = value;
    }
    Record(0, "");
  }
  void OnError(int code, const V2KEVString& desc) override { Record(code, desc.CString()); }

  int calls() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return calls_; }
  int code() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return code_; }
  std::string desc() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return desc_; }
  bool on_main_queue() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return on_main_queue_; }
  T value() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return value_; }

 private:
  void Record(int code, const std::string& desc) {
    {
      std::lock_guard<std::recursive_mutex> lock(Mutex());
      ++calls_;
      code_ = code;
      desc_ = desc;
      on_main_queue_ = OnMainQueue();
    }
    Changed().notify_all();
  }

  T value_{};
  int calls_ = 0;
  int code_ = -1;
  std::string desc_;
  bool on_main_queue_ = false;
};

class RecordingSDKListener : public V2KEVSDKListener {
 public:
  ~RecordingSDKListener() override {
    if (!events().empty() && HandlersRunElsewhere()) DrainMainQueue();
  }
  void OnConnecting() override { Record("connecting"); }
  void OnConnectSuccess() override { Record("connected"); }
  void OnConnectFailed(int code, const V2KEVString&) override { Record("failed:" + std::to_string(code)); }
  void OnKickedOffline() override { Record("kicked"); }
  void OnUserSigExpired() override { Record("expired"); }

  std::vector<std::string> events() const { std::lock_guard<std::recursive_mutex> lock(Mutex()); return events_; }
  bool Saw(const std::string& event) const {
    for (const auto& e : events_) {
      if (e == event) return true;
    }
    return false;
  }

  std::function<void(const std::string&)> on_event;

 private:
  void Record(const std::string& event) {
    {
      std::lock_guard<std::recursive_mutex> lock(Mutex());
      events_.push_back(event);
      if (!OnMainQueue()) events_.push_back("off the main queue");
    }
    Changed().notify_all();
    if (on_event) on_event(event);
  }

  std::vector<std::string> events_;
};

}  // namespace api_test

#endif  // NEROVA_TESTS_API_CPP_API_TEST_SUPPORT_H_
