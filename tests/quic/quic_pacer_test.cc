#include "core/quic/session/quic_pacer.h"

#include <gtest/gtest.h>

namespace quic {
namespace {

constexpr double kRate = 1.0;  // one byte per ns: a millisecond's lead is 1,000,000 bytes
constexpr uint64_t kMs = 1000000;

TEST(QuicPacerTest, RateOfFollowsTheCongestionController) {
  struct Case {
    double pacing_rate;
    uint64_t cwnd;
    uint64_t srtt;
    bool sampled;
    double expected;
  } cases[] = {
      {2.0, 10000, 1000, true, 2.0},     // the controller's own rate
      {0, 10000, 1000, true, 12.5},      // window per round trip, a quarter more
      {2.0, 10000, 1000, false, 0},      // no round trip measured: no spacing
      {0, 10000, 0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(QuicPacer::RateOf(c.pacing_rate, c.cwnd, c.srtt, c.sampled), c.expected);
  }
}

TEST(QuicPacerTest, DataRunsAMillisecondAheadThenWaitsForTheRate) {
  QuicPacer pacer;
  const uint64_t t0 = 5 * kMs;
  pacer.OnPacketSent(600000, t0, kRate);
  EXPECT_TRUE(pacer.CanSend(t0, kRate));
  pacer.OnPacketSent(600000, t0, kRate);
  // 1,200,000 bytes at once: 200,000 past the allowance, 0.2 ms at the rate.
  EXPECT_FALSE(pacer.CanSend(t0, kRate));
  const uint64_t resume = pacer.NextSendTime(t0, kRate);
  EXPECT_GT(resume, t0 + 199000);
  EXPECT_LE(resume, t0 + 200001);
  EXPECT_FALSE(pacer.CanSend(resume - 1000, kRate));
  EXPECT_TRUE(pacer.CanSend(resume, kRate));
  // A faster rate catches up sooner; without a rate nothing waits.
  EXPECT_LT(pacer.NextSendTime(t0, 2 * kRate), resume);
  EXPECT_TRUE(pacer.CanSend(t0, 0));
}

TEST(QuicPacerTest, TheLeadDrainsWhileTheConnectionIsQuiet) {
  QuicPacer pacer;
  const uint64_t t0 = 5 * kMs;
  for (int i = 0; i < 3; ++i) pacer.OnPacketSent(500000, t0, kRate);
  EXPECT_FALSE(pacer.CanSend(t0, kRate));
  // A pause of 10 ms: the next burst starts with a clean slate, as after
  // any quiet time between requests, however much was sent before.
  const uint64_t later = t0 + 10 * kMs;
  EXPECT_TRUE(pacer.CanSend(later, kRate));
  pacer.OnPacketSent(900000, later, kRate);
  EXPECT_TRUE(pacer.CanSend(later, kRate));
  pacer.OnPacketSent(200000, later, kRate);
  EXPECT_FALSE(pacer.CanSend(later, kRate));
  EXPECT_LE(pacer.NextSendTime(later, kRate), later + 100001);
}

}  // namespace
}  // namespace quic
