// QuicServerInfo: what the client keeps of one QUIC server between runs so
// that a later connection can resume its TLS session: the session ticket
// data (the resumption state) and the address-validation token the server
// handed out. Nothing in it is trusted for anything else: the certificate is
// verified afresh on every full handshake, and a stale ticket only costs a
// full handshake.
//
// Stored form, one file per server id: the framing of a pickle (fields at
// multiples of 4 bytes, 32-bit little-endian integers, strings as a length
// and padded bytes): payload size, version 2, then the strings "server
// configuration" (empty), source-address token, certificate timestamp
// (empty), client-hello hash (empty), configuration signature (the session
// ticket data), and a certificate count (0) followed by that many strings.
// Files are created 0600 inside a 0700 directory.
//
// A value owned by whoever asked the disk cache for it; "quic_network".
#ifndef NEROVA_CORE_QUIC_CACHE_QUIC_SERVER_INFO_H_
#define NEROVA_CORE_QUIC_CACHE_QUIC_SERVER_INFO_H_

#include <string>
#include <vector>

namespace quic {

class QuicServerInfo {
 public:
  static constexpr int kFormatVersion = 2;
  // A record file larger than this is not read.
  static constexpr size_t kMaxFileSize = 64 * 1024;

  struct State {
    std::string server_config;
    std::string source_address_token;
    std::string cert_sct;
    std::string chlo_hash;
    std::string server_config_sig;
    std::vector<std::string> certs;

    void Clear() { *this = State(); }
    bool empty() const {
      return server_config.empty() && source_address_token.empty() && cert_sct.empty() && chlo_hash.empty() &&
             server_config_sig.empty() && certs.empty();
    }
  };

  // |path|: the record's file.
  explicit QuicServerInfo(std::string path);

  // Reads the file; a missing, unreadable or malformed file leaves the state
  // empty.
  void Load();
  // Writes the state to the file, replacing the one there at once (a new
  // file renamed over it), and clears it in memory; false when the
  // directory cannot be made or the file cannot be written (the old one
  // then stays).
  bool Persist();

  // The stored form (see above); the state is cleared afterwards.
  std::string Serialize();
  // Parses the stored form; false (and an empty state) on any defect.
  bool Parse(const std::string& data);

  State& state() { return state_; }
  const State& state() const { return state_; }
  const std::string& path() const { return path_; }

 private:
  const std::string path_;
  State state_;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_CACHE_QUIC_SERVER_INFO_H_
