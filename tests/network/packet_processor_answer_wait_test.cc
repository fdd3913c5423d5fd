// The packet processor's time-outs while an answer is arriving: a request
// is not timed out while the bytes of a received packet keep coming (a large
// answer on a slow link), and still is when its answer does not start, when
// the bytes stop, or once the wait reaches its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/network/packet/packet_processor.h"
#include "tests/network/packet_processor_fixture.h"
#include "tests/network/sso_test_bytes.h"

namespace {

using packet_processor_test::Answer;
using packet_processor_test::FakeMemoryChannel;
using sso_test::Bytes;

constexpr int64_t kStallSeconds = PacketProcessor::kPartialPacketStallSeconds;
constexpr int64_t kBoundSeconds = PacketProcessor::kMaxAnswerWaitSeconds;

class AnswerWaitTest : public packet_processor_test::PacketProcessorTest {
 protected:
  // Delivers bytes [*at, *at + count) of |stream| (fewer at its end).
  static void DeliverNext(FakeMemoryChannel* channel, const Bytes& stream, size_t* at, size_t count) {
    const size_t end = std::min(stream.size(), *at + count);
    channel->Deliver(Bytes(stream.begin() + static_cast<long>(*at), stream.begin() + static_cast<long>(end)));
    *at = end;
  }

  void Advance(int64_t ms) { env_.FastForwardBy(base::TimeDelta::FromMilliseconds(ms)); }
};

// A sync page of 120 KB at 4,000 bytes a second takes 30 s, twice its
// request's time-out. It is read to its end and answers its request; the
// requests waiting behind it (one sent while it arrived, one whose answer
// comes after it) are not timed out either, nor sent again; nothing breaks
// the stream, so the connection stays.
TEST_F(AnswerWaitTest, RequestsWaitForAnAnswerWhoseBytesKeepComing) {
  auto channel = Connect();
  Answer& page = NewAnswer();
  Answer& send = NewAnswer();
  Answer& later = NewAnswer();
  const uint32_t page_sequence = SendRequest("im_open_msg.msg_sync", &page);
  // 5 s time-out and three tries: a time-out would send it again.
  const uint32_t send_sequence = SendRequest("im_open_msg.msg_send", &send);
  Bytes stream = SessionResponse(page_sequence, "im_open_msg.msg_sync", Bytes(120000, 0x61));
  const size_t page_size = stream.size();
  sso_test::PutBytes(&stream, SessionResponse(send_sequence, "im_open_msg.msg_send", {1}));
  size_t at = 0;
  uint32_t later_sequence = 0;
  for (int second = 1; at < page_size; ++second) {
    Advance(1000);
    DeliverNext(channel.get(), stream, &at, std::min<size_t>(4000, page_size - at));
    if (second == 5) later_sequence = SendRequest("cmd.other", &later);
  }
  EXPECT_EQ(page.code, 0);
  EXPECT_EQ(page.body.size(), 120000u);
  EXPECT_FALSE(send.called);
  DeliverNext(channel.get(), stream, &at, stream.size() - at);
  EXPECT_EQ(send.code, 0);
  channel->Deliver(SessionResponse(later_sequence, "cmd.other", {2}));
  EXPECT_EQ(later.code, 0);
  EXPECT_EQ(page.calls + send.calls + later.calls, 3);
  EXPECT_TRUE(delegate_.timeouts.empty());
  EXPECT_TRUE(delegate_.send_errors.empty());
  // Three requests on the stream, each once.
  EXPECT_EQ(delegate_.sent_sizes.size(), 3u);
  size_t written = 0;
  for (size_t size : delegate_.sent_sizes) written += size;
  EXPECT_EQ(channel->written.size(), written);
  EXPECT_EQ(channel->close_count, 0);
}

// An answer that does not come keeps the time-out: when nothing is being
// read at the deadline (also when whole pushes came before it), the
// request times out then; when its bytes stop, kStallSeconds after the last
// of them; when the stream trickles, too slowly for the packet being read
// to arrive within the bound, at the deadline itself; and when packets keep
// coming at pace, none of them its answer, at the bound.
TEST_F(AnswerWaitTest, AnAnswerThatDoesNotComeStillTimesOut) {
  struct Case {
    const char* name;
    // What arrives at each whole second, from 1 on.
    std::function<void(FakeMemoryChannel*, int second)> feed;
    int64_t timeout_seconds;
  };
  const Bytes push = SessionResponse(0x7fff0001, "im_open_push.push", {5});
  const Bytes stalled = SessionResponse(0x7fff0002, "cmd.unknown", Bytes(4000, 0x62));
  const Bytes large = SessionResponse(0x7fff0003, "cmd.unknown", Bytes(1024 * 1024, 0x63));
  Bytes pushes;
  for (uint32_t i = 0; i < 30; ++i) {
    sso_test::PutBytes(&pushes, SessionResponse(0x7fff0100 + i, "im_open_push.push", Bytes(20000, 0x64)));
  }
  size_t at = 0;
  const Case cases[] = {
      {"nothing arrives", [](FakeMemoryChannel*, int) {}, 15},
      {"whole pushes arrive",
       [&](FakeMemoryChannel* channel, int second) {
         if (second == 10 || second == 14) channel->Deliver(push);
       },
       15},
      {"bytes stop",
       [&](FakeMemoryChannel* channel, int second) {
         if (second == 10) DeliverNext(channel, stalled, &at, 1000);
       },
       10 + kStallSeconds},
      // A megabyte at 1,000 bytes a second would take 17 minutes.
      {"a large packet trickles in", [&](FakeMemoryChannel* channel, int) { DeliverNext(channel, large, &at, 1000); },
       15},
      {"a byte every 9 s",
       [&](FakeMemoryChannel* channel, int second) {
         if (second % 9 == 1) DeliverNext(channel, large, &at, 1);
       },
       15},
      // Pushes of 20 KB at 4,000 bytes a second, back to back.
      {"packets keep coming at pace",
       [&](FakeMemoryChannel* channel, int) { DeliverNext(channel, pushes, &at, 4000); }, 15 + kBoundSeconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at = 0;
    delegate_.timeouts.clear();
    auto channel = Connect();
    Answer& answer = NewAnswer();
    SendRequest("im_open_msg.msg_sync", &answer);
    for (int second = 1; second < c.timeout_seconds; ++second) {
      Advance(1000);
      c.feed(channel.get(), second);
    }
    Advance(999);
    EXPECT_FALSE(answer.called);
    Advance(1);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.code, 9520);
    EXPECT_EQ(delegate_.timeouts.size(), 1u);
  }
}

// A peer that sends a byte every 9 s is a dead link, not a slow one: a
// request with three tries of 5 s times out three times in 15 s, and fails
// then, so the connection is made again as soon as on a silent link (each
// try held until its time-out plus the bound would take over six minutes).
TEST_F(AnswerWaitTest, ATricklingPeerHoldsNoTry) {
  auto channel = Connect();
  Answer& answer = NewAnswer();
  SendRequest("im_open_msg.msg_send", &answer);
  const Bytes trickle = SessionResponse(0x7fff0004, "cmd.unknown", Bytes(100, 0x65));
  size_t at = 0;
  for (int second = 1; second < 15; ++second) {
    Advance(1000);
    if (second % 9 == 1) DeliverNext(channel.get(), trickle, &at, 1);
  }
  EXPECT_EQ(delegate_.timeouts.size(), 2u);
  Advance(999);
  EXPECT_FALSE(answer.called);
  Advance(1);
  EXPECT_EQ(delegate_.timeouts.size(), 3u);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.code, 9520);
}

}  // namespace
