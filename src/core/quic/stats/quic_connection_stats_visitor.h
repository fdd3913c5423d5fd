// QuicConnectionStatsVisitor: counts what happens on one session's
// connection into the session's statistics record: packets sent, PINGs
// sent and packets declared lost (both read from ngtcp2's qlog events), stateless resets received, the negotiated
// version, the round-trip time; and logs the congestion control chosen when
// the configuration is applied. Owned by the session; "quic_network".
#ifndef NEROVA_CORE_QUIC_STATS_QUIC_CONNECTION_STATS_VISITOR_H_
#define NEROVA_CORE_QUIC_STATS_QUIC_CONNECTION_STATS_VISITOR_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/quic/client/quic_client_config.h"
#include "core/quic/stats/quic_connection_stats_record.h"

namespace quic {

class QuicConnectionStatsVisitor {
 public:
  explicit QuicConnectionStatsVisitor(QuicConnectionStatsRecord* record) : record_(record) {}

  void OnPacketSent() { ++record_->packet_count; }
  void OnPingSent() { ++record_->ping_count; }
  void OnPacketsLost(int32_t count) { record_->lost_count += count; }
  void OnStatelessResetReceived() { ++record_->reset_count; }
  void OnVersionNegotiated(uint32_t version) { record_->version = static_cast<int32_t>(version); }
  void OnRttUpdated(int64_t rtt_ms) { record_->latest_rtt_ms = rtt_ms; }
  // Logs the congestion control that the connection options choose.
  void OnConfigApplied(const std::vector<QuicTag>& client_options);
  // ngtcp2 tells of PINGs sent and packets declared lost only through its
  // qlog events (JSON text sequences, one record per event, each opened by
  // the record separator 0x1e): a "transport:packet_sent" record that
  // carries a {"frame_type":"ping"} frame counts one PING sent, a
  // "recovery:packet_lost" record one packet lost. Every other record, and
  // any text that is not such a record, is ignored.
  void OnQlogWrite(std::string_view data);

 private:
  QuicConnectionStatsRecord* const record_;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_STATS_QUIC_CONNECTION_STATS_VISITOR_H_
