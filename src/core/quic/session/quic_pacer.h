// QuicPacer: spaces the data packets of one connection at the rate its
// congestion controller asks for, but only where spacing is worth a wake-up
// of the thread. Packets may run ahead of the rate by one millisecond's
// worth of bytes; beyond that, data waits until the rate has caught up. The
// lead drains with time, so a connection that pauses (between requests)
// starts its next burst unspaced, and a long transfer is held to the rate
// in steps of about a millisecond instead of packet by packet. Before the
// connection has a round-trip sample (its rate is a guess) nothing is
// spaced.
//
// A value owned by its connection; used on the connection's thread. Times
// are in nanoseconds of the connection's clock; a rate of 0 or less means
// none is known and nothing is spaced.
#ifndef NEROVA_CORE_QUIC_SESSION_QUIC_PACER_H_
#define NEROVA_CORE_QUIC_SESSION_QUIC_PACER_H_

#include <cstdint>

namespace quic {

class QuicPacer {
 public:
  // How far ahead of the rate packets may run, in time at the rate.
  static constexpr uint64_t kAllowanceNs = 1000000;

  // The rate a congestion controller paces by: its own when it sets one,
  // else the window per smoothed round trip with a margin of a quarter; 0
  // before the first round-trip sample.
  static double RateOf(double pacing_rate, uint64_t cwnd, uint64_t smoothed_rtt_ns, bool has_rtt_sample);

  // |bytes| have just been sent.
  void OnPacketSent(uint64_t bytes, uint64_t now_ns, double bytes_per_ns);
  // Whether data may be sent now.
  bool CanSend(uint64_t now_ns, double bytes_per_ns) const { return NextSendTime(now_ns, bytes_per_ns) <= now_ns; }
  // When data may be sent again: |now_ns| or earlier when it may now.
  uint64_t NextSendTime(uint64_t now_ns, double bytes_per_ns) const;

 private:
  // The lead over the rate at |now_ns|, in bytes.
  double LeadAt(uint64_t now_ns, double bytes_per_ns) const;

  // The lead when the last packet was sent, and when that was.
  double lead_bytes_ = 0;
  uint64_t last_sent_ns_ = 0;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SESSION_QUIC_PACER_H_
