// QuicConnectionStatsRecord: what one connection attempt or one session
// learned, reported once per connection end as the sixteen-key statistics
// map (ToMap). The client keeps one record for the report and one per
// target address; each session keeps one that its statistics visitor fills.
// A value record; used on "quic_network".
#ifndef NEROVA_CORE_QUIC_STATS_QUIC_CONNECTION_STATS_RECORD_H_
#define NEROVA_CORE_QUIC_STATS_QUIC_CONNECTION_STATS_RECORD_H_

#include <cstdint>
#include <map>
#include <string>

namespace quic {

struct QuicConnectionStatsRecord {
  int64_t start_time = 0;
  int64_t end_time = 0;
  int64_t close_time = 0;
  int32_t error_code = 0;
  int32_t close_reason = 0;
  int32_t tried_count = 0;
  std::string host;
  std::string ip;
  uint16_t port = 0;
  int32_t version = 0;
  int32_t ping_count = 0;
  int32_t packet_count = 0;
  int32_t lost_count = 0;
  int32_t reset_count = 0;
  // Smoothed round-trip time of the session in milliseconds, 0 when none
  // was measured.
  int64_t latest_rtt_ms = 0;
  std::string rtt_list;

  // Copies what a session measured (version, counts, round-trip time).
  void CopySessionStats(const QuicConnectionStatsRecord& session);
  std::map<std::string, std::string> ToMap() const;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_STATS_QUIC_CONNECTION_STATS_RECORD_H_
