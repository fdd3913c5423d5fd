// App observers for the engine tests: each counts what reached it and wakes
// WaitUntil. Calls come on the logic thread; the test reads the counts on
// its own thread.
#ifndef TESTS_ENGINE_RECORDING_OBSERVERS_H_
#define TESTS_ENGINE_RECORDING_OBSERVERS_H_

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "testing/support/null_conversation_observer.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {

class ConnectionRecorder : public im::IMConnectionObserver {
 public:
  void OnConnecting() override { Bump(&connecting); }
  void OnConnectSuccess() override { Bump(&success); }
  void OnConnectFailed(int32_t, const std::string&) override { Bump(&failed); }
  void OnConnectionClosed() override { Bump(&closed); }

  std::atomic<int> connecting{0};
  std::atomic<int> success{0};
  std::atomic<int> failed{0};
  std::atomic<int> closed{0};

 private:
  // The count goes up before the notification. WaitUntil checks its condition under the lock that
  // NotifyChanged takes, so a waiter either sees the new count or is still woken for it.
  static void Bump(std::atomic<int>* counter) {
    ++*counter;
    NotifyChanged();
  }
};

class UserStatusRecorder : public im::IMUserStatusObserver {
 public:
  void OnKickedOffline() override {
    ++kicked;
    NotifyChanged();
  }
  void OnUserSigExpired() override {
    ++expired;
    NotifyChanged();
  }

  std::atomic<int> kicked{0};
  std::atomic<int> expired{0};
};

class ConversationRecorder : public nerova::testing::NullConversationObserver {
 public:
  void OnSyncServerStart() override {
    ++starts;
    NotifyChanged();
  }
  // Records the code and leaves the reference as it came, so recording does not alter the result.
  void OnSyncServerFinish(int32_t& code, const std::string&) override {
    {
      // Released before NotifyChanged: a waiter may call finish_codes while holding the change
      // lock, and notifying under mutex_ would invert that order and could deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      finish_codes_.push_back(code);
    }
    NotifyChanged();
  }

  // Copies under the lock, since a push_back on the logic thread may move the vector's storage
  // while the test reads.
  std::vector<int32_t> finish_codes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finish_codes_;
  }

  std::atomic<int> starts{0};

 private:
  mutable std::mutex mutex_;
  std::vector<int32_t> finish_codes_;
};

}  // namespace engine_test

#endif  // TESTS_ENGINE_RECORDING_OBSERVERS_H_
