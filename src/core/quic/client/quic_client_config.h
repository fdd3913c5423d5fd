// QuicClientConfig: the plain configuration record of the QUIC client. The
// caller fills it before the context (SarvekLiveNetClientContext) is made;
// the context copies it and every QUIC parameter of the client comes from
// it. The QUIC channel builds one with a 10 s handshake limit and the
// option "TLPR" added.
//
// Connection options are 32-bit tags; the ones that change what this client
// does are "TBBR" (BBR congestion control) and "FHL2" (asked for by
// force_hol_blocking; one stream per client already keeps data in order).
//
// Beyond the tuning fields, two say whom the client trusts: the host name
// that the server's certificate must carry (server_host_name, also the
// server id's host) and, when not empty, the PEM certificate authorities to
// trust instead of the system's (trusted_ca_pem; tests give the test CA).
#ifndef NEROVA_CORE_QUIC_CLIENT_QUIC_CLIENT_CONFIG_H_
#define NEROVA_CORE_QUIC_CLIENT_QUIC_CLIENT_CONFIG_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quic {

using QuicTag = uint32_t;

// The tag of four characters, first character in the lowest byte.
constexpr QuicTag MakeQuicTag(char a, char b, char c, char d) {
  return static_cast<QuicTag>(static_cast<uint8_t>(a)) | (static_cast<QuicTag>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<QuicTag>(static_cast<uint8_t>(c)) << 16) | (static_cast<QuicTag>(static_cast<uint8_t>(d)) << 24);
}
constexpr QuicTag kTLPR = MakeQuicTag('T', 'L', 'P', 'R');
constexpr QuicTag kTBBR = MakeQuicTag('T', 'B', 'B', 'R');
constexpr QuicTag kFHL2 = MakeQuicTag('F', 'H', 'L', '2');
constexpr QuicTag kRENO = MakeQuicTag('R', 'E', 'N', 'O');
constexpr QuicTag kBYTE = MakeQuicTag('B', 'Y', 'T', 'E');

// The server host name every certificate must carry unless configured.
inline constexpr char kDefaultQuicServerHostName[] = "quic.nerova.im";

struct QuicClientConfig {
  bool require_confirmation = true;
  bool force_hol_blocking = false;
  uint32_t cert_verify_flags = 0;
  std::vector<QuicTag> connection_options;
  // Connection migration is not supported; the switch is kept and ignored.
  bool migrate_sessions_on_network_change = false;
  bool do_not_fragment = false;
  uint32_t idle_connection_timeout_seconds = 240;
  uint32_t max_idle_time_before_crypto_handshake_seconds = 4;
  uint32_t max_time_before_crypto_handshake_seconds = 8;
  uint32_t max_packet_length = 1350;
  // Largest packet sent to a server on the loopback device, whose MTU (64
  // KB) needs no probing; 0: such a server gets max_packet_length too.
  uint32_t loopback_packet_length = 32000;
  uint32_t socket_send_buffer_size = 29040;
  uint32_t stream_read_buffer_size = 16384;
  bool store_server_configs_in_disk_cache = false;
  std::string disk_cache_directory;
  bool keep_session_on_close = false;
  uint32_t ping_timeout_ms = 60000;

  std::string server_host_name = kDefaultQuicServerHostName;
  std::string trusted_ca_pem;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_CLIENT_QUIC_CLIENT_CONFIG_H_
