// C2C texts pushed before the login's synchronisation has answered wait for
// it in the message center; when it answers they go on a slice a turn
// (MessageCenter::kReleasedPushesPerTurn), so a task posted to the logic
// thread then runs while most of them still wait. Each reaches the app
// once, in the order it was pushed.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/message/road/message_center.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/server/message_service.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::MessageService;

TEST_F(MessageRoadTest, PushesHeldForTheLoginSynchronisationGoOnASliceATurnOnceAndInOrder) {
  // The login's synchronisation is answered once the test lets it.
  struct Held {
    std::mutex mutex;
    std::vector<std::pair<nerova::testing::SsoRequest, std::string>> requests;
    bool holding = true;
  };
  auto held = std::make_shared<Held>();
  service_->RegisterHandler(MessageService::kSyncCommand, [this, held](nerova::testing::SsoRequest& request) {
    std::string answer = messages_->AnswerSync("alice", request.body);
    std::lock_guard<std::mutex> lock(held->mutex);
    if (!held->holding) return std::optional<nerova::testing::SsoAnswer>(nerova::testing::SsoAnswer{0, "", answer});
    held->requests.emplace_back(request, std::move(answer));
    return std::optional<nerova::testing::SsoAnswer>();
  });
  std::atomic<int32_t> code{-1};
  engine_->Login("alice", "alice-sig", [&](int32_t c, const std::string&) {
    code = c;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() == 0; }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return service_->requests_for(MessageService::kSyncCommand) >= 1; }));

  constexpr size_t kTexts = 1000;
  std::vector<nerova::testing::TestMessage> batch;
  std::vector<std::string> expected;
  for (size_t i = 0; i < kTexts; ++i) {
    expected.push_back("held " + std::to_string(i));
    batch.push_back(C2CText("bob", "alice", now_ + 1, expected.back()));
    batch.back().random += static_cast<uint32_t>(i);
    batch.back().sequence += static_cast<uint32_t>(i);
  }
  // Pushed only: the synchronisation does not bring them as well.
  for (const nerova::testing::TestMessage& text : batch) pushes_->PushNotify("alice", text);
  auto held_pushes = [&] {
    size_t count = 0;
    OnLogicThread([&] { count = center_->held_c2c_pushes(); });
    return count;
  };
  // The receiver hands them over a slice a turn: each round trip to the
  // logic thread lets it take some.
  for (int trips = 0; trips < 100000 && held_pushes() < kTexts; ++trips) {
  }
  ASSERT_EQ(held_pushes(), kTexts);

  // When the synchronisation answers, a task is posted to the logic thread
  // ahead of the pushes' release: it runs after the release's first turn.
  std::atomic<size_t> held_at_marker{~size_t{0}};
  center_->SetFullSyncAnsweredHook(base::BindOnce(
      [](RecordingMessageCenter* center, std::atomic<size_t>* out) {
        base::ThreadTaskRunnerHandle::Get()->PostTask(
            FROM_HERE, base::BindOnce(
                           [](RecordingMessageCenter* center, std::atomic<size_t>* out) {
                             *out = center->held_c2c_pushes();
                             Waiters().Changed();
                           },
                           center, out));
      },
      center_, &held_at_marker));
  {
    std::lock_guard<std::mutex> lock(held->mutex);
    held->holding = false;
    for (auto& [request, answer] : held->requests) request.responder.Answer(nerova::testing::SsoAnswer{0, "", answer});
  }
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= kTexts; }));
  OnLogicThread([] {});

  EXPECT_EQ(held_at_marker.load(), kTexts - MessageCenter::kReleasedPushesPerTurn);
  std::vector<std::string> texts;
  for (const auto& received : app_->received()) texts.push_back(received.text);
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace road_test
