// What the QUIC channel decides before any packet: the client configuration
// it builds and whether a connect may bind one socket per network.
#include "core/quic/channel/quic_channel.h"

#include <gtest/gtest.h>

#include "core/quic/client/quic_client_config.h"

namespace {

// Checks two static decisions of the channel without opening a connection. The first test pins the
// defaults as literal values, then looks at the channel's configuration beside them, so a changed
// default fails here even when the channel follows it. The second runs a table of control bits,
// network types and a both_valid flag through the dual-socket check.
TEST(QuicChannelConfigTest, TheChannelsConfigurationDiffersFromTheDefaultsOnlyInTheHandshakeLimitAndTLPR) {
  const quic::QuicClientConfig defaults;
  EXPECT_TRUE(defaults.require_confirmation);
  EXPECT_FALSE(defaults.force_hol_blocking);
  EXPECT_EQ(defaults.cert_verify_flags, 0u);
  EXPECT_TRUE(defaults.connection_options.empty());
  EXPECT_FALSE(defaults.migrate_sessions_on_network_change);
  EXPECT_FALSE(defaults.do_not_fragment);
  EXPECT_EQ(defaults.idle_connection_timeout_seconds, 240u);
  EXPECT_EQ(defaults.max_idle_time_before_crypto_handshake_seconds, 4u);
  EXPECT_EQ(defaults.max_time_before_crypto_handshake_seconds, 8u);
  EXPECT_EQ(defaults.max_packet_length, 1350u);
  EXPECT_EQ(defaults.socket_send_buffer_size, 29040u);
  EXPECT_EQ(defaults.stream_read_buffer_size, 16384u);
  EXPECT_FALSE(defaults.store_server_configs_in_disk_cache);
  EXPECT_TRUE(defaults.disk_cache_directory.empty());
  EXPECT_FALSE(defaults.keep_session_on_close);
  EXPECT_EQ(defaults.ping_timeout_ms, 60000u);
  EXPECT_TRUE(defaults.trusted_ca_pem.empty());  // the system's trust store

  quic::QuicClientConfig channel = QuicChannel::MakeClientConfig();
  EXPECT_EQ(channel.max_time_before_crypto_handshake_seconds, 10u);
  // Whole vectors are compared, so an extra option fails as well as a missing or different one.
  EXPECT_EQ(channel.connection_options, std::vector<quic::QuicTag>{quic::kTLPR});
  channel.max_time_before_crypto_handshake_seconds = defaults.max_time_before_crypto_handshake_seconds;
  channel.connection_options.clear();
  EXPECT_EQ(channel.idle_connection_timeout_seconds, defaults.idle_connection_timeout_seconds);
  EXPECT_EQ(channel.ping_timeout_ms, defaults.ping_timeout_ms);
  EXPECT_EQ(channel.require_confirmation, defaults.require_confirmation);
}

TEST(QuicChannelConfigTest, DualSocketDependsOnTheControlBitsAndTheNetworkType) {
  // For type 1 the flag picks the bit: 0x02 enables when both_valid is true, 0x04 when it is
  // false, and neither stands in for the other. Elsewhere the bit has to suit the type: 0x10
  // enables 98 but not 101.
  const struct {
    uint32_t bits;
    int32_t network_type;
    bool both_valid;
    bool enabled;
  } cases[] = {
      {0x01, 200, false, true},  {0x02, 200, false, false}, {0x02, 1, true, true},   {0x04, 1, true, false},
      {0x04, 1, false, true},    {0x02, 1, false, false},   {0x08, 2, false, true},  {0x08, 107, false, true},
      {0x10, 98, false, true},   {0x10, 101, false, false}, {0x20, 113, false, true}, {0x40, 121, false, true},
      {0xff, 105, true, false},  {0xff, 100, true, false},  {0xff, 0, true, false},  {0x00, 113, false, false},
  };
  for (const auto& c : cases) {
    // The bits print in decimal, so 0xff reads as 255. both_valid is not printed; the two rows
    // with bits 4 and type 1 differ in their expected value.
    EXPECT_EQ(QuicChannel::IsDualSocketEnabled(c.bits, c.network_type, c.both_valid), c.enabled)
        << "bits " << c.bits << " type " << c.network_type;
  }
}

}  // namespace
