// The statistics visitor reads PINGs sent and packets lost out of ngtcp2's
// qlog records: records written by hand in the form ngtcp2 writes them (a
// JSON text sequence, each record opened by 0x1e).
#include "core/quic/stats/quic_connection_stats_visitor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Raw literals leave escapes unprocessed, so the separator and each closing "\n" are ordinary
// literals joined to the JSON.
const std::string kRs = "\x1e";

TEST(QuicConnectionStatsVisitorTest, PingsSentAndPacketsLostComeFromTheQlogRecords) {
  // The header has a "name" key too, but it names the vantage point rather than an event, so it
  // must count as nothing.
  const std::string trace = kRs +
                            R"({"qlog_format":"JSON-SEQ","qlog_version":"0.3","trace":{"vantage_point":{"name":)"
                            R"("ngtcp2","type":"client"},"common_fields":{"group_id":"00"}}})" "\n";
  // The PING is the second frame, after an ACK with nested brackets, so looking only at the first
  // frame would miss it.
  const std::string sent_ping = kRs +
                                R"({"time":12,"name":"transport:packet_sent","data":{"frames":[{"frame_type":"ack",)"
                                R"("ack_delay":0,"acked_ranges":[[3,5]]},{"frame_type":"ping"}],"header":)"
                                R"({"packet_type":"1RTT","packet_number":9},"raw":{"length":40}}})" "\n";
  // Same event name as the record above but no PING frame: the name alone must not raise the ping
  // count.
  const std::string sent_stream = kRs +
                                  R"({"time":13,"name":"transport:packet_sent","data":{"frames":[{"frame_type":)"
                                  R"("stream","stream_id":0,"offset":0,"length":20,"fin":false}],"header":)"
                                  R"({"packet_type":"1RTT","packet_number":10}}})" "\n";
  // Same PING frame, but in a received packet: here only the event name keeps the count at 0.
  const std::string received_ping = kRs +
                                    R"({"time":14,"name":"transport:packet_received","data":{"frames":[)"
                                    R"({"frame_type":"ping"}],"header":{"packet_type":"1RTT","packet_number":4}}})"
                                    "\n";
  const std::string lost = kRs +
                           R"({"time":40,"name":"recovery:packet_lost","data":{"header":{"packet_type":"1RTT",)"
                           R"("packet_number":7}}})" "\n";
  // Shares the "recovery:" prefix with a loss, so the prefix alone must not count.
  const std::string metrics = kRs + R"({"time":41,"name":"recovery:metrics_updated","data":{"cwnd":12000}})" "\n";
  struct Case {
    const char* name;
    // Passed whole to a single OnQlogWrite call; it may hold no record, one or several.
    std::string chunk;
    int32_t pings;
    int32_t lost;
  } cases[] = {
      {"the trace header", trace, 0, 0},
      {"a packet sent with a PING", sent_ping, 1, 0},
      {"a packet sent without one", sent_stream, 0, 0},
      {"a PING received", received_ping, 0, 0},
      {"a packet lost", lost, 0, 1},
      {"other recovery events", metrics, 0, 0},
      {"several records in one write", lost + sent_ping + lost + metrics, 1, 2},
      {"text without a record separator", sent_ping.substr(1) + lost.substr(1), 0, 0},
      {"an empty write", "", 0, 0},
      {"a record cut before its name", kRs + R"({"time":1,"na)", 0, 0},
  };
  // Each case gets a fresh record and visitor, so the expected counts are totals and a cut record
  // cannot run into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quic::QuicConnectionStatsRecord record;
    quic::QuicConnectionStatsVisitor visitor(&record);
    // The counts are read right after this call, with no flush. For lost + sent_ping + lost +
    // metrics they must be 1 ping and 2 losses.
    visitor.OnQlogWrite(c.chunk);
    EXPECT_EQ(record.ping_count, c.pings);
    EXPECT_EQ(record.lost_count, c.lost);
    EXPECT_EQ(record.packet_count, 0) << "packets sent are counted where they are written";
  }
}

}  // namespace
