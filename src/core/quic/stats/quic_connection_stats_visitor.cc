/*
 * Turns qlog text into counter updates and connection options into log lines. Each write is cut at
 * its record separators, and the event name of each piece decides which counter method runs.
 * Nothing is kept between writes, so a record counts only when its separator, name and frames
 * arrive together.
 */
#include "core/quic/stats/quic_connection_stats_visitor.h"

#include <algorithm>

#include "core/quic/quic_log.h"

namespace quic {

namespace {

constexpr char kRecordSeparator = '\x1e';
constexpr std::string_view kNameKey = "\"name\":\"";
// The closing quote is part of the match, so a longer event name with the same beginning does not
// count.
constexpr std::string_view kPacketSent = "transport:packet_sent\"";
constexpr std::string_view kPacketLost = "recovery:packet_lost\"";
constexpr std::string_view kPingFrame = "{\"frame_type\":\"ping\"}";

}  // namespace

void QuicConnectionStatsVisitor::OnQlogWrite(std::string_view data) {
  size_t start = data.find(kRecordSeparator);
  while (start != std::string_view::npos) {
    const size_t next = data.find(kRecordSeparator, start + 1);
    // With separators at 0 and 50 this takes the 49 characters from 1 to 49; the last record runs
    // to the end of the data.
    const std::string_view record = data.substr(start + 1, next == std::string_view::npos ? next : next - start - 1);
    // Has to move on before the continue below, or a record without a name would loop forever.
    start = next;
    // The event's name is the record's first "name" entry; in the trace
    // header that opens the log it belongs to the vantage point, which
    // matches neither name below.
    const size_t name = record.find(kNameKey);
    if (name == std::string_view::npos) continue;
    const std::string_view event = record.substr(name + kNameKey.size());
    if (event.starts_with(kPacketLost)) {
      OnPacketsLost(1);
    } else if (event.starts_with(kPacketSent) && event.find(kPingFrame) != std::string_view::npos) {
      OnPingSent();
    }
  }
}

void QuicConnectionStatsVisitor::OnConfigApplied(const std::vector<QuicTag>& options) {
  auto has = [&options](QuicTag tag) { return std::find(options.begin(), options.end(), tag) != options.end(); };
  // Logged for every configuration; lines for the options follow it, so with kTBBR the log shows
  // both kCubicBytes and kBBR.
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
