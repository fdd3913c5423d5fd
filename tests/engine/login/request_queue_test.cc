// The login request queue: admission (overflow, re-online replacement), the
// throttle window on a fake steady clock, and the once-only answer of every
// request.
#include "core/engine/login/request_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/login/login_request.h"
#include "core/engine/login/login_request_type.h"
#include "core/foundation/time/time_util.h"
#include "platform/base/bind.h"
#include "testing/support/simple_test_tick_clock.h"

namespace {

struct RequestQueueAnswer {
  uint64_t task_id;
  int32_t code;
  std::string message;
};

class RequestQueueTest : public ::testing::Test {
 protected:
  // The steady clock is replaced for the whole process. The destructor has to put the real one
  // back, or later tests would read a clock that died with this fixture.
  RequestQueueTest() { SetSteadyClockForTesting(&clock_); }
  ~RequestQueueTest() override { SetSteadyClockForTesting(nullptr); }

  std::unique_ptr<LoginRequest> Make(uint32_t type) {
    auto request = std::make_unique<LoginRequest>(type);
    // The task ID is bound now, so an answer can be matched to its request after the request is
    // gone. The callback holds a bare pointer to answers_, so no request may outlive the fixture.
    request->callback = base::BindOnce(
        [](std::vector<RequestQueueAnswer>* answers, uint64_t id, int32_t code, const std::string& message) {
          answers->push_back({id, code, message});
        },
        &answers_, request->task_id);
    return request;
  }

  // Empties the queue and answers each request as it goes. Those answers land in answers_ too, so
  // a test checks answers_ before it calls this.
  std::vector<uint32_t> Types(RequestQueue* queue) {
    std::vector<uint32_t> types;
    while (auto request = queue->PopFront()) {
      types.push_back(request->type);
      request->Finish(0, "");
    }
    return types;
  }

  base::SimpleTestTickClock clock_;
  std::vector<RequestQueueAnswer> answers_;
};

TEST_F(RequestQueueTest, AFullQueueDropsItsOldestAndAnswersIt7009) {
  // The eleventh request is a logout in both rounds, so the round with logins shows that the
  // message names the dropped request and not the new one.
  for (uint32_t type : {kLoginRequestLogin, kLoginRequestLogout}) {
    // The queue of the previous round answered its leftover requests when it was destroyed, and
    // those answers would spoil the counts here.
    answers_.clear();
    RequestQueue queue;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 10; ++i) {
      auto request = Make(type);
      ids.push_back(request->task_id);
      queue.Append(std::move(request));
    }
    EXPECT_TRUE(answers_.empty());
    EXPECT_TRUE(queue.Append(Make(kLoginRequestLogout)));
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].task_id, ids[0]);
    EXPECT_EQ(answers_[0].code, 7009);
    EXPECT_EQ(answers_[0].message, LoginRequestTypeToString(type) + " interrupted by following task");
    EXPECT_EQ(queue.Size(), 10u);
    EXPECT_EQ(queue.PopFront()->task_id, ids[1]);
  }
}

TEST_F(RequestQueueTest, ANewReOnlineReplacesTheWaitingOnesBeforeTheFrontIsDropped) {
  RequestQueue queue;
  queue.Append(Make(kLoginRequestReOnline));
  queue.Append(Make(kLoginRequestReOnline));
  EXPECT_EQ(queue.Size(), 1u);

  // Full with one waiting re-online: it makes room, nothing else goes.
  for (int i = 0; i < 9; ++i) queue.Append(Make(kLoginRequestLogin));
  ASSERT_EQ(queue.Size(), 10u);
  // One answer is already there, from the first re-online that the second one replaced.
  const size_t before = answers_.size();
  queue.Append(Make(kLoginRequestReOnline));
  EXPECT_EQ(queue.Size(), 10u);
  ASSERT_EQ(answers_.size(), before + 1);
  EXPECT_EQ(answers_.back().message, "ReOnline interrupted by following task");

  // The waiting re-online stood at the front, yet the new one goes to the back: replacing means
  // removing the old one and appending, not taking over its place.
  std::vector<uint32_t> expected(9, kLoginRequestLogin);
  expected.push_back(kLoginRequestReOnline);
  EXPECT_EQ(Types(&queue), expected);
}

TEST_F(RequestQueueTest, MoreThanElevenStartsInAWindowWaitForItsRest) {
  RequestQueue queue;
  // Eleven starts 300 ms apart take 3300 ms and none has to wait. The next step adds 700 ms, so
  // the twelfth request asks at 4000 ms and gets the rest of a 10-second window, 6000 ms.
  for (int i = 0; i < 11; ++i) {
    queue.Append(Make(kLoginRequestLogin));
    EXPECT_EQ(queue.DelayTimeMs(), 0u) << i;
    ASSERT_NE(queue.PopFront(), nullptr);
    clock_.Advance(base::Milliseconds(300));
  }
  // 4 s after the window opened.
  clock_.Advance(base::Milliseconds(4000 - 3300));
  queue.Append(Make(kLoginRequestLogin));
  EXPECT_EQ(queue.DelayTimeMs(), 6000u);
  // Past the window: a new one opens with the count at 0.
  clock_.Advance(base::Milliseconds(6001));
  EXPECT_EQ(queue.DelayTimeMs(), 0u);
  queue.PopFront();
  EXPECT_EQ(queue.DelayTimeMs(), 0u);
}

TEST_F(RequestQueueTest, EveryRequestIsAnsweredOnceAlsoWhenDroppedAndWithoutCallback) {
  {
    RequestQueue queue;
    auto first = Make(kLoginRequestLogin);
    const uint64_t first_id = first->task_id;
    queue.Append(std::move(first));
    // This request stays in the queue until the end. Its missing callback must not disturb the
    // destructor's answers to the others.
    queue.Append(std::make_unique<LoginRequest>(kLoginRequestLogout));  // no callback
    auto popped = queue.PopFront();
    popped->Finish(5, "done");
    // The first Finish uses up the callback, so the second one must change nothing.
    popped->Finish(6, "again");
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].task_id, first_id);
    EXPECT_EQ(answers_[0].code, 5);
    queue.Append(Make(kLoginRequestLogout));
  }
  // The queue went away with two requests; the one with a callback heard it.
  ASSERT_EQ(answers_.size(), 2u);
  EXPECT_EQ(answers_[1].code, LoginRequest::kDroppedCode);
  EXPECT_EQ(answers_[1].message, "Logout interrupted by uninit");
}

TEST_F(RequestQueueTest, TaskIdsKeepRising) {
  // IDs come from a counter that other tests also advance, so only the distance between neighbours
  // is checked, not their values.
  LoginRequest a(kLoginRequestLogin);
  LoginRequest b(kLoginRequestLogout);
  LoginRequest c(kLoginRequestReOnline);
  EXPECT_GT(a.task_id, 0u);
  EXPECT_EQ(b.task_id, a.task_id + 1);
  EXPECT_EQ(c.task_id, b.task_id + 1);
  EXPECT_EQ(LoginRequestTypeToString(9), "Unknown");
}

}  // namespace
