// SenderHold on a fake clock with a scripted conversion: messages whose
// sender is not converted wait and go on, converted, after a backoff; a
// sender that stays unknown is passed on after the last try, never dropped;
// Clear lets go of what waits.
#include "core/message/road/sender_hold.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/support/task_environment.h"

namespace {

using HeldMessages = SenderHold::Messages;

std::shared_ptr<im::Message> Received(uint64_t sequence, uint64_t tiny_id, const std::string& user_id) {
  auto message = std::make_shared<im::Message>();
  message->message_type = 2;
  message->sequence = sequence;
  message->sender_tiny_id = tiny_id;
  message->sender_user_id = user_id;
  return message;
}

class SenderHoldTest : public ::testing::Test {
 protected:
  SenderHoldTest()
      : hold_(base::BindRepeating([](std::vector<HeldMessages>* out, const HeldMessages& m) { out->push_back(m); }, &passed_),
              base::BindRepeating(&SenderHoldTest::Convert, base::Unretained(this))) {}

  // Converts (answering on a later turn, as the converter does) once
  // |works_after| conversions have failed.
  void Convert(const HeldMessages& messages, MessageListCallback done) {
    const bool works = ++conversions_ > works_after_;
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](bool works, HeldMessages messages, MessageListCallback done) {
                         for (auto& m : messages) {
                           if (works) m->sender_user_id = "user-" + std::to_string(m->sender_tiny_id);
                         }
                         std::move(done).Run(messages);
                       },
                       works, messages, std::move(done)));
  }

  std::vector<uint64_t> PassedSequences() const {
    std::vector<uint64_t> sequences;
    for (const HeldMessages& batch : passed_) {
      for (const auto& m : batch) sequences.push_back(m->sequence);
    }
    return sequences;
  }

  base::test::TaskEnvironment env_;
  std::vector<HeldMessages> passed_;
  int conversions_ = 0;
  int works_after_ = 0;
  SenderHold hold_;
};

TEST_F(SenderHoldTest, KnownSendersGoOnAtOnceUnknownOnesAfterTheBackoffWithTheirSender) {
  works_after_ = 1;  // the first retry fails, the second converts
  hold_.Take({Received(1, 20001, ""), Received(2, 20002, "bob"), Received(3, 20001, "")});
  EXPECT_EQ(PassedSequences(), (std::vector<uint64_t>{2}));
  EXPECT_EQ(hold_.held(), 2u);

  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(999));
  EXPECT_EQ(conversions_, 0);
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1));  // 1 s: first retry fails
  EXPECT_EQ(conversions_, 1);
  EXPECT_EQ(hold_.held(), 2u);
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1999));
  EXPECT_EQ(conversions_, 1);
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1));  // 2 s later: converted
  EXPECT_EQ(PassedSequences(), (std::vector<uint64_t>{2, 1, 3}));
  EXPECT_EQ(passed_.back()[0]->sender_user_id, "user-20001");
  EXPECT_EQ(hold_.held(), 0u);
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(conversions_, 2);
}

TEST_F(SenderHoldTest, ASenderThatStaysUnknownIsPassedOnAfterTheLastTryNeverDropped) {
  works_after_ = 1000;
  hold_.Take({Received(7, 20007, "")});
  env_.FastForwardUntilNoTasksRemain();
  // The first conversion was the caller's; the hold tried the rest.
  EXPECT_EQ(conversions_, SenderHold::kMaxAttempts - 1);
  ASSERT_EQ(PassedSequences(), (std::vector<uint64_t>{7}));
  EXPECT_EQ(passed_[0][0]->sender_user_id, "");
  EXPECT_EQ(passed_[0][0]->sender_tiny_id, 20007u);
  EXPECT_EQ(hold_.held(), 0u);
}

TEST_F(SenderHoldTest, ANewMessageDoesNotWaitBehindALongBackoffAndClearLetsGo) {
  works_after_ = 1000;
  hold_.Take({Received(1, 20001, "")});
  env_.FastForwardBy(base::TimeDelta::FromSeconds(1 + 2 + 4 + 8));  // four tries: the next is 16 s away
  EXPECT_EQ(conversions_, 4);
  hold_.Take({Received(2, 20002, "")});
  env_.FastForwardBy(base::TimeDelta::FromSeconds(1));
  EXPECT_EQ(conversions_, 5);  // tried after 1 s, with the older one
  EXPECT_EQ(hold_.held(), 2u);

  hold_.Clear();
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(conversions_, 5);
  EXPECT_TRUE(passed_.empty());
}

}  // namespace
