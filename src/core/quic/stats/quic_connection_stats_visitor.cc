#include "core/quic/stats/quic_connection_stats_visitor.h"

#include <algorithm>

#include "core/quic/quic_log.h"

namespace quic {

void QuicConnectionStatsVisitor::OnConfigApplied(const std::vector<QuicTag>& options) {
  auto has = [&options](QuicTag tag) { return std::find(options.begin(), options.end(), tag) != options.end(); };
  QUIC_LOG_INFO("Using congestion control algorithm: kCubicBytes.");
  if (has(kTBBR)) QUIC_LOG_INFO("Using congestion control algorithm: kBBR.");
  if (has(kRENO)) {
    QUIC_LOG_INFO(has(kBYTE) ? "Using congestion control algorithm: kRenoBytes."
                             : "Using congestion control algorithm: kReno.");
  } else if (has(kBYTE)) {
    QUIC_LOG_INFO("Using congestion control algorithm: kCubic.");
  }
}

}  // namespace quic
