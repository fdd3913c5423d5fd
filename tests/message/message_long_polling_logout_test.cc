// A chat room's polled messages whose user-ID conversion is still under way
// at logout belong to the session that ended: they never reach the message
// center afterwards (from there they would go to the app, and be taken for
// messages of the next user's session). Those of a task that a new room's
// task replaces (one task allowed) still belong to the session: delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/longpoll/message_long_polling.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "tests/message/long_polling_fakes.h"
#include "tests/network/server_config_scope.h"

namespace {

using long_polling_test::Converter;
using long_polling_test::Delivered;
using long_polling_test::Transport;

// A successful poll answer holding one message and one broadcast.
std::string PollAnswer(uint64_t sequence, uint64_t broadcast, uint32_t next) {
  return long_polling_test::PollAnswer({sequence}, broadcast, next);
}

TEST(MessageLongPollingLogoutTest, ConversionsUnderWayAtLogoutAreNotDelivered) {
  base::test::TaskEnvironment env;
  Transport transport;
  Converter converter;
  Delivered delivered;
  MessageLongPolling::long_polling_echo() = 0;
  MessageLongPolling polling(base::BindRepeating(&Transport::Send, &transport),
                             base::BindRepeating(&Converter::Convert, &converter));
  polling.SetDelegate(&delivered);

  polling.StartLongPollingTask("room", "key", 5);
  ASSERT_EQ(transport.answers.size(), 1u);
  std::string body = PollAnswer(5, 40, 6);
  std::move(transport.answers[0]).Run(0, "", im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  ASSERT_EQ(converter.held.size(), 2u);
  // Within the session a finished conversion is delivered.
  converter.FinishAll();
  EXPECT_EQ(delivered.sequences, (std::vector<uint64_t>{5, 40}));

  env.RunUntilIdle();
  ASSERT_EQ(transport.answers.size(), 2u);
  body = PollAnswer(6, 41, 7);
  std::move(transport.answers[1]).Run(0, "", im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  ASSERT_EQ(converter.held.size(), 2u);

  polling.Uninit();
  converter.FinishAll();
  EXPECT_EQ(delivered.sequences, (std::vector<uint64_t>{5, 40}));

  // The next session polls and delivers as before.
  polling.StartLongPollingTask("room", "key", 8);
  ASSERT_EQ(transport.answers.size(), 3u);
  body = PollAnswer(8, 42, 9);
  std::move(transport.answers[2]).Run(0, "", im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  converter.FinishAll();
  EXPECT_EQ(delivered.sequences, (std::vector<uint64_t>{5, 40, 8, 42}));
}

TEST(MessageLongPollingLogoutTest, ConversionsOfATaskReplacedByAnotherRoomAreDelivered) {
  base::test::TaskEnvironment env;
  nerova::testing::ServerConfigScope config(R"({"message_longpolling_limit_count":"1"})");
  Transport transport;
  Converter converter;
  Delivered delivered;
  MessageLongPolling::long_polling_echo() = 0;
  MessageLongPolling polling(base::BindRepeating(&Transport::Send, &transport),
                             base::BindRepeating(&Converter::Convert, &converter));
  polling.SetDelegate(&delivered);

  polling.StartLongPollingTask("room", "key", 5);
  ASSERT_EQ(transport.answers.size(), 1u);
  const std::string body = PollAnswer(5, 40, 6);
  std::move(transport.answers[0]).Run(0, "", im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  ASSERT_EQ(converter.held.size(), 2u);
  // The user enters another room while the first room's messages convert:
  // only one task may run, so the first ends, but what it fetched arrives.
  polling.StartLongPollingTask("other", "key2", 1);
  EXPECT_EQ(polling.FindTask("room"), nullptr);
  ASSERT_EQ(transport.answers.size(), 2u);
  converter.FinishAll();
  EXPECT_EQ(delivered.sequences, (std::vector<uint64_t>{5, 40}));
  // The first room's loop is over: its timer sends nothing more.
  env.FastForwardBy(base::Seconds(30));
  EXPECT_EQ(transport.answers.size(), 2u);
}

}  // namespace
