/*
 * Keeps the lead over the rate as one byte count that sending raises and elapsed time lowers,
 * worked out on demand without a timer.
 */
#include "core/quic/session/quic_pacer.h"

#include <algorithm>

namespace quic {

double QuicPacer::RateOf(double pacing_rate, uint64_t cwnd, uint64_t smoothed_rtt_ns, bool has_rtt_sample) {
  if (!has_rtt_sample) return 0;
  if (pacing_rate > 0) return pacing_rate;
  if (smoothed_rtt_ns == 0) return 0;
  return static_cast<double>(cwnd) / static_cast<double>(smoothed_rtt_ns) * 1.25;
}

double QuicPacer::LeadAt(uint64_t now_ns, double bytes_per_ns) const {
  if (bytes_per_ns <= 0) return 0;
  const double drained = now_ns > last_sent_ns_ ? static_cast<double>(now_ns - last_sent_ns_) * bytes_per_ns : 0;
  return std::max(0.0, lead_bytes_ - drained);
}

void QuicPacer::OnPacketSent(uint64_t bytes, uint64_t now_ns, double bytes_per_ns) {
  lead_bytes_ = LeadAt(now_ns, bytes_per_ns) + static_cast<double>(bytes);
  // Never moves back, so an earlier now_ns cannot make the same interval drain twice.
  last_sent_ns_ = std::max(last_sent_ns_, now_ns);
}

uint64_t QuicPacer::NextSendTime(uint64_t now_ns, double bytes_per_ns) const {
  if (bytes_per_ns <= 0) return now_ns;
  const double allowance = bytes_per_ns * static_cast<double>(kAllowanceNs);
  const double excess = LeadAt(now_ns, bytes_per_ns) - allowance;
  if (excess <= 0) return now_ns;
  // At 0.125 bytes per ns the allowance is 125000 bytes; a lead of 150000 waits 25000 / 0.125 =
  // 200000 ns, plus one for truncation.
  return now_ns + static_cast<uint64_t>(excess / bytes_per_ns) + 1;
}

}  // namespace quic
