// The engine observer on its own: events converted on the reporting thread,
// delivered on a main queue that the test drains by hand, each event to every
// live SDK listener in ascending address order, with the listener set taken
// when the delivery runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/cpp/observer/v2kev_engine_observer.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

using api_test::RecordingSDKListener;

// Each test registers listeners, reports engine events straight to the observer and then drains
// the queue. Since nothing runs before the drain, a test can change the listeners between report
// and delivery. The recorders keep what they were given, so the checks cover both which calls
// arrived and how their arguments were converted.
class ProfileListener : public RecordingSDKListener {
 public:
  void OnUserInfoChanged(const NQV2KEVUserFullInfoVector& list) override {
    sizes.push_back(list.Size());
    // An empty list leaves last_nick as it was, so the test can send one after bob's update and
    // still find "Bob".
    if (list.Size() > 0) last_nick = list[0].nickName.CString();
  }
  void OnAllReceiveMessageOptChanged(const V2KEVReceiveMessageOptInfo& info) override { opt = info.receiveOpt; }
  std::vector<size_t> sizes;
  std::string last_nick;
  int opt = -1;
};

class EngineObserverTest : public ::testing::Test {
 protected:
  void SetUp() override { queue_->SetManualMode(true); }
  void TearDown() override {
    // The queue is shared by the whole process, so leftovers run here, before manual mode ends,
    // and do not spill into the next test.
    queue_->RunUntilIdle();
    queue_->SetManualMode(false);
  }

  platform::MainQueuePoster* queue_ = platform::MainQueuePoster::GetInstance();
  std::shared_ptr<V2KEVEngineObserver> observer_ = std::make_shared<V2KEVEngineObserver>();
};

TEST_F(EngineObserverTest, EventsReachLiveListenersOnTheMainQueueOnly) {
  ProfileListener listener;
  observer_->AddSDKListener(&listener);
  // The second registration has no effect: the failure below is expected once, not twice.
  observer_->AddSDKListener(&listener);
  // The explicit length of 8 keeps the zero byte and the text behind it; a plain literal would end
  // after "bad".
  observer_->OnConnectFailed(-7, std::string("bad\0tail", 8));
  // A closed connection adds no line; the expected list holds the failure alone.
  observer_->OnConnectionClosed();
  im::UserInfo info;
  info.user_id = "bob";
  info.nick_name = "Bob";
  observer_->OnUserInfoChanged({info});
  observer_->OnUserInfoChanged({});
  observer_->OnAllReceiveMessageOptChanged(3, 0, 0, 0, 0, 0);
  EXPECT_TRUE(listener.events().empty());  // nothing runs inline
  queue_->RunUntilIdle();
  EXPECT_EQ(listener.events(), (std::vector<std::string>{"failed:-7"}));
  EXPECT_EQ(listener.sizes, (std::vector<size_t>{1, 0}));
  EXPECT_EQ(listener.last_nick, "Bob");
  EXPECT_EQ(listener.opt, 2);
}

TEST_F(EngineObserverTest, TheSetIsTakenWhenTheDeliveryRuns) {
  auto late = std::make_unique<RecordingSDKListener>();
  RecordingSDKListener removed;
  RecordingSDKListener witness;
  auto destroyed = std::make_unique<RecordingSDKListener>();
  observer_->AddSDKListener(&removed);
  observer_->AddSDKListener(destroyed.get());
  observer_->AddSDKListener(&witness);
  observer_->OnKickedOffline();
  // Between the event and its delivery: one listener added, one removed,
  // one destroyed.
  observer_->AddSDKListener(late.get());
  observer_->RemoveSDKListener(&removed);
  // RemoveSDKListener is not called here, so the destruction alone must take the listener out of
  // delivery, or the drain would call a dead object.
  destroyed.reset();
  queue_->RunUntilIdle();
  EXPECT_EQ(late->events(), (std::vector<std::string>{"kicked"}));
  EXPECT_TRUE(removed.events().empty());
  EXPECT_EQ(witness.events(), (std::vector<std::string>{"kicked"}));
}

TEST_F(EngineObserverTest, ListenersAreCalledInAscendingAddressOrder) {
  RecordingSDKListener pair[2];
  std::vector<const void*> order;
  // The inner capture refers to the array element itself, so it is still valid when the queue runs
  // after the loop.
  for (auto& listener : pair) listener.on_event = [&order, &listener](const std::string&) { order.push_back(&listener); };
  // Registering in reverse separates the two possible orders: by registration, pair[1] would come
  // first.
  observer_->AddSDKListener(&pair[1]);
  observer_->AddSDKListener(&pair[0]);
  observer_->OnConnecting();
  queue_->RunUntilIdle();
  EXPECT_EQ(order, (std::vector<const void*>{&pair[0], &pair[1]}));
}

class LineCounter : public V2KEVLogListener {
 public:
  void OnLog(int level, const V2KEVString& text) override { lines.push_back(std::to_string(level) + text.CString()); }
  std::vector<std::string> lines;
};

TEST_F(EngineObserverTest, LogLinesGoToTheLogListenerStoredWhenTheyRun) {
  LineCounter counter;
  // This line is lost although the queue first runs after a listener is set, so a listener must
  // also be present when the line is reported.
  observer_->OnLog(4, "before any listener");
  observer_->SetLogListener(&counter);
  observer_->OnLog(6, std::string("one\0more", 8));
  queue_->RunUntilIdle();
  // The text is read up to its zero byte, so level 6 and "one\0more" give "6one".
  EXPECT_EQ(counter.lines, (std::vector<std::string>{"6one"}));
  observer_->OnLog(4, "cleared before it runs");
  observer_->ClearListeners();
  queue_->RunUntilIdle();
  EXPECT_EQ(counter.lines.size(), 1u);
  // A destroyed log listener is never touched.
  auto doomed = std::make_unique<LineCounter>();
  observer_->SetLogListener(doomed.get());
  observer_->OnLog(4, "queued");
  doomed.reset();
  queue_->RunUntilIdle();
}

}  // namespace
