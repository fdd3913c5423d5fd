// Results reach callbacks on the main queue, never inside the call, and only
// callbacks that still exist: a callback destroyed before its answer, or a
// new one built at its address, gets nothing. Before InitSDK the engine
// answers Login with 6013 and the manager always reports Logout as success,
// which gives answers without a service.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>

#include <future>
#include <memory>
#include <new>
#include <thread>

#include "tests/api_cpp/api_test_support.h"

namespace {

using api_test::RecordingCallback;
using api_test::WaitFor;

class CallbackLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::MainQueuePoster::GetInstance()->Init(); }

  // Holds the main queue until the returned promise is set, so a test can
  // arrange what happens before any answer is delivered.
  std::promise<void> HoldMainQueue() {
    std::promise<void> gate;
    auto opened = std::make_shared<std::shared_future<void>>(gate.get_future().share());
    platform::MainQueuePoster::GetInstance()->PostTask([opened] { opened->wait(); });
    return gate;
  }

  V2KEVManager* manager_ = V2KEVManager::GetInstance();
};

TEST_F(CallbackLifetimeTest, ArgumentErrorsAnswerAtOnceOnTheCallingThread) {
  struct Case {
    const char* user;
    const char* sig;
    const char* text;
  } cases[] = {{"", "sig", "userID is empty"}, {"", "", "userID is empty"}, {"alice", "", "userSig is empty"}};
  for (const Case& c : cases) {
    RecordingCallback callback;
    std::thread caller([&] { manager_->Login(c.user, c.sig, &callback); });
    const std::thread::id caller_id = caller.get_id();
    caller.join();
    EXPECT_EQ(callback.calls(), 1);
    EXPECT_EQ(callback.code(), 6017);
    EXPECT_EQ(callback.desc(), c.text);
    EXPECT_EQ(callback.thread(), caller_id);
  }
  manager_->Login("", "", nullptr);  // no callback: nothing to call
}

TEST_F(CallbackLifetimeTest, EngineAnswersArriveOnTheMainQueueNeverInline) {
  RecordingCallback login;
  RecordingCallback logout;
  manager_->Login("alice", "sig", &login);
  manager_->Logout(&logout);
  ASSERT_TRUE(WaitFor([&] { return logout.calls() == 1 && login.calls() == 1; }));
  EXPECT_EQ(login.code(), 6013);
  EXPECT_TRUE(login.on_main_queue());
  EXPECT_EQ(logout.code(), 0);
  EXPECT_TRUE(logout.on_main_queue());
}

TEST_F(CallbackLifetimeTest, DestroyedCallbackAndItsSuccessorAtTheSameAddressGetNothing) {
  alignas(RecordingCallback) unsigned char storage[sizeof(RecordingCallback)];
  auto* first = new (storage) RecordingCallback();
  RecordingCallback sentinel;
  std::promise<void> gate = HoldMainQueue();
  manager_->Logout(first);
  manager_->Logout(&sentinel);
  first->~RecordingCallback();
  // A new callback object at the very same address is another identity.
  auto* second = new (storage) RecordingCallback();
  gate.set_value();
  ASSERT_TRUE(WaitFor([&] { return sentinel.calls() == 1; }));
  EXPECT_EQ(second->calls(), 0);
  second->~RecordingCallback();
}

TEST_F(CallbackLifetimeTest, HandlersMayDeleteTheirCallbackAndBuildOthersOnAnyThread) {
  auto* self_deleting = new RecordingCallback();
  RecordingCallback* raw = self_deleting;
  self_deleting->on_call = [raw] {
    // Another thread builds and destroys callbacks while this handler runs;
    // it must not wait for the handler.
    std::thread other([] {
      RecordingCallback temporary;
      auto* heap = new RecordingCallback();
      delete heap;
    });
    other.join();
    delete raw;
  };
  RecordingCallback after;
  manager_->Logout(self_deleting);
  manager_->Logout(&after);
  ASSERT_TRUE(WaitFor([&] { return after.calls() == 1; }));
}

TEST_F(CallbackLifetimeTest, OneCallbackSharedByTwoOperationsGetsTwoReportsInOrder) {
  RecordingCallback shared;
  std::vector<int> codes;
  shared.on_call = [&] { codes.push_back(shared.code()); };
  manager_->Login("alice", "sig", &shared);
  manager_->Logout(&shared);
  ASSERT_TRUE(WaitFor([&] { return shared.calls() == 2; }));
  std::promise<void> drained;
  platform::MainQueuePoster::GetInstance()->PostTask([&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(codes, (std::vector<int>{6013, 0}));
}

}  // namespace
