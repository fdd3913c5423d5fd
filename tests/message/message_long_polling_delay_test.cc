// The waits of a chat room's polling loop come from the server: the
// configuration's next-request interval once answers come empty, and the
// answer's interval for the retry after a failure. Each is kept within
// [0, kMaxRequestInterval] (a retry waits a second at least): a value past
// the maximum, however large, is a minute, not a delay that overflows the
// timer (or turns negative past 2^63, so that the loop polls without pause)
// or stops the loop for weeks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/message/longpoll/message_long_polling.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "tests/message/long_polling_fakes.h"
#include "tests/network/server_config_scope.h"

namespace {

constexpr uint64_t kMaxMs = MessageLongPolling::kMaxRequestInterval;

TEST(MessageLongPollingDelayTest, TheServersWaitsAreKeptWithinTheirRange) {
  struct Case {
    const char* name;
    // "message_longpolling_next_request_interval"; empty: not set.
    std::string next_interval;
    // The interval of the answers (field 4).
    uint32_t answer_interval;
    // The second answer fails (a retry) rather than comes empty.
    bool fails;
    uint64_t expected_ms;
  };
  const Case cases[] = {
      {"next interval within range", "30000", 100, false, 30000},
      {"next interval not set", "", 100, false, MessageLongPolling::kDefaultNextRequestInterval},
      {"next interval whose microseconds overflow", "10000000000000000", 100, false, kMaxMs},
      {"next interval of 2^63", "9223372036854775808", 100, false, kMaxMs},
      {"next interval of 2^64 - 1", "18446744073709551615", 100, false, kMaxMs},
      {"retry after the answer's interval", "", 20000, true, 20000},
      {"retry after no interval", "", 0, true, 1000},
      {"retry after an interval of 49 days", "", UINT32_MAX, true, kMaxMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::test::TaskEnvironment env;
    // One empty answer is allowed before the loop slows down.
    std::string config = R"({"message_longpolling_response_empty_limit":"1")";
    if (!c.next_interval.empty()) config += R"(,"message_longpolling_next_request_interval":")" + c.next_interval + "\"";
    nerova::testing::ServerConfigScope scope(config + "}");
    long_polling_test::Transport transport;
    long_polling_test::Converter converter;
    MessageLongPolling polling(base::BindRepeating(&long_polling_test::Transport::Send, &transport),
                               base::BindRepeating(&long_polling_test::Converter::Convert, &converter));
    polling.StartLongPollingTask("room", "key", 5);
    ASSERT_EQ(transport.answers.size(), 1u);
    // The first empty answer: the next request leaves at once.
    transport.Answer(0, long_polling_test::PollAnswer({}, 0, 5, c.answer_interval));
    env.RunUntilIdle();
    ASSERT_EQ(transport.answers.size(), 2u);
    if (c.fails) {
      std::move(transport.answers[1]).Run(9520, "timeout", im::basic::NQCopyOnWriteBuffer());
    } else {
      transport.Answer(1, long_polling_test::PollAnswer({}, 0, 5, c.answer_interval));
    }
    env.RunUntilIdle();
    env.FastForwardBy(base::Milliseconds(static_cast<int64_t>(c.expected_ms) - 1));
    EXPECT_EQ(transport.answers.size(), 2u);
    env.FastForwardBy(base::Milliseconds(1));
    EXPECT_EQ(transport.answers.size(), 3u);
    polling.Uninit();
  }
}

}  // namespace
