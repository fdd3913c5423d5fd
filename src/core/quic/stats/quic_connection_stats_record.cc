/*
 * Moves a session's measurements into another record and flattens a record into text for
 * reporting.
 */
#include "core/quic/stats/quic_connection_stats_record.h"

namespace quic {

// Overwrites rather than adds, and leaves times, close codes, tried_count and the host, ip and
// port as they were: those stay the receiving record's own. A new measured field has to be added
// here as well as in ToMap.
void QuicConnectionStatsRecord::CopySessionStats(const QuicConnectionStatsRecord& session) {
  version = session.version;
  ping_count = session.ping_count;
  packet_count = session.packet_count;
  lost_count = session.lost_count;
  reset_count = session.reset_count;
  latest_rtt_ms = session.latest_rtt_ms;
  rtt_list = session.rtt_list;
}

std::map<std::string, std::string> QuicConnectionStatsRecord::ToMap() const {
  // Unset fields are still written, as "0" or an empty string, so the set of keys is the same for
  // every record.
  return {
      {"start_time", std::to_string(start_time)},
      {"end_time", std::to_string(end_time)},
      {"conn_close_time", std::to_string(close_time)},
      {"conn_errcode", std::to_string(error_code)},
      {"conn_close_reason", std::to_string(close_reason)},
      {"data_pending_nums", std::to_string(tried_count)},
      {"host", host},
      {"ip", ip},
      {"port", std::to_string(port)},
      {"quic_version", std::to_string(version)},
      {"total_ping_nums", std::to_string(ping_count)},
      {"total_packets_nums", std::to_string(packet_count)},
      {"total_lost_packets_nums", std::to_string(lost_count)},
      {"public_rest_packet_nums", std::to_string(reset_count)},
      // The round-trip time, not the error code.
      {"lastest_update_rtt", std::to_string(latest_rtt_ms)},
      {"rtt_list_str", rtt_list},
  };
}

}  // namespace quic
