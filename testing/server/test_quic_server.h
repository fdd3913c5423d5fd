// TestQuicServer: the QUIC side of the test service (IETF QUIC v1 on ngtcp2,
// TLS 1.3 through GnuTLS with a test certificate). It accepts clients on a
// loopback UDP port and serves each client stream as one SSO connection of
// the service, so every request, answer and push of the TCP side works the
// same over QUIC. A stream's bytes are not read or changed. Two ways:
//
//   // In process, on the service's own thread (what TestService does): a
//   // stream's bytes go straight to the service's SSO handling.
//   TestQuicServer quic(io, stream_host, TestQuicCertificates::Default());
//   // Standalone, on a thread of its own: each stream is carried over a
//   // TCP connection to an SSO port.
//   TestQuicServer quic(service.sso_port(), TestQuicCertificates::Default());
//   ASSERT_TRUE(quic.Start());   // clients connect to 127.0.0.1:quic.port()
//
// The public methods may be called from any thread; Stop of the in-process
// server only once the shared thread has stopped. Faults apply to what
// happens afterwards.
#ifndef NEROVA_TESTING_SERVER_TEST_QUIC_SERVER_H_
#define NEROVA_TESTING_SERVER_TEST_QUIC_SERVER_H_

#include <gnutls/gnutls.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "testing/server/test_quic_certificates.h"

namespace nerova::testing {

class QuicServerConnection;
class SsoStreamHost;

class TestQuicServer {
 public:
  // |sso_port|: the TCP port streams are carried to. |self_signed| serves
  // the certificate that no CA vouches for.
  TestQuicServer(uint16_t sso_port, const TestQuicCertificates& certificates, bool self_signed = false);
  // Runs on |io|'s thread and serves streams through |stream_host|; both
  // outlive the server.
  TestQuicServer(asio::io_context& io, SsoStreamHost* stream_host, const TestQuicCertificates& certificates);
  TestQuicServer(const TestQuicServer&) = delete;
  TestQuicServer& operator=(const TestQuicServer&) = delete;
  ~TestQuicServer();

  bool Start();
  void Stop();
  uint16_t port() const { return port_; }

  // Faults.
  // Receive datagrams and drop them (a server that never answers).
  void SetDropDatagrams(bool on) { drop_datagrams_ = on; }
  // The TLS priorities (a GnuTLS priority string: versions, ciphers, key
  // exchange groups) of the connections accepted after the call. REQUIRES:
  // before Start. False when GnuTLS refuses the string.
  bool SetTlsPriority(const std::string& priority);
  // After this many bytes of a stream reached the client, reset the stream
  // (0: never).
  void SetResetStreamAfterBytes(size_t bytes) { reset_stream_after_ = bytes; }
  // After this many bytes of a stream reached the client, close the
  // connection (0: never).
  void SetCloseConnectionAfterBytes(size_t bytes) { close_connection_after_ = bytes; }

  size_t connections_accepted() const { return connections_accepted_; }
  size_t resumed_handshakes() const { return resumed_handshakes_; }
  size_t open_connections() const { return open_connections_; }
  // Datagrams taken from clients (a coalesced run counts each datagram).
  size_t datagrams_received() const;
  // The longest datagram taken from a client, in bytes.
  size_t largest_datagram_received() const;
  // Waits until at least |count| datagrams came from clients; false at
  // |timeout|.
  bool WaitForDatagramsReceived(size_t count, std::chrono::milliseconds timeout);
  // Datagrams sent to clients.
  size_t datagrams_sent() const { return datagrams_sent_; }
  // Datagrams of an open connection that brought no stream data (an
  // acknowledgement that went alone, for one).
  size_t datagrams_without_stream_data() const { return datagrams_without_stream_data_; }
  // For each of those datagrams, in arrival order: how long after the
  // first packet its connection wrote since the client's previous datagram
  // (an answer's first, say) it came; nanoseconds::max() when none was
  // written. Measured on the server's thread alone: never shorter than the
  // time the client let pass between reading that packet and sending the
  // datagram, however either side's threads are scheduled.
  std::vector<std::chrono::nanoseconds> delays_without_stream_data() const;

  // Connection side (the server's thread).
  asio::io_context& io() { return io_; }
  uint16_t sso_port() const { return sso_port_; }
  // Null when streams are carried over TCP.
  SsoStreamHost* stream_host() const { return stream_host_; }
  gnutls_certificate_credentials_t credentials() const { return credentials_; }
  const gnutls_datum_t* ticket_key() const { return &ticket_key_; }
  // The cipher priorities every connection's TLS session uses, parsed once.
  gnutls_priority_t priority() const { return priority_; }
  size_t reset_stream_after() const { return reset_stream_after_; }
  size_t close_connection_after() const { return close_connection_after_; }
  // With |segment|, |data| holds datagrams of |segment| bytes each (the
  // last may be shorter), sent in one call.
  void SendDatagram(const uint8_t* data, size_t length, const asio::ip::udp::endpoint& to, size_t segment = 0);
  void AddConnectionId(const std::string& cid, const std::shared_ptr<QuicServerConnection>& connection);
  void RemoveConnection(QuicServerConnection* connection);
  void OnHandshakeResumed() { ++resumed_handshakes_; }
  void OnDatagramWithoutStreamData(std::chrono::nanoseconds since_first_sent);

 private:
  void Receive();
  void ReadBurst();
  // The connections that read datagrams answer them.
  void EndBurst();
  void OnDatagram(const uint8_t* data, size_t length);
  // Counts |count| more datagrams read (none longer than |largest|) and
  // wakes those waiting on the count.
  void AddDatagramsReceived(size_t count, size_t largest);

  void LoadCredentials(const TestQuicCertificates& certificates, bool self_signed);

  const uint16_t sso_port_;
  SsoStreamHost* const stream_host_ = nullptr;
  // Set when the server runs a thread of its own.
  std::unique_ptr<asio::io_context> own_io_;
  asio::io_context& io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::endpoint sender_;
  std::array<uint8_t, 65536> buffer_{};
  std::thread thread_;
  std::atomic<uint16_t> port_{0};
  gnutls_certificate_credentials_t credentials_ = nullptr;
  gnutls_datum_t ticket_key_{nullptr, 0};
  gnutls_priority_t priority_ = nullptr;

  // Server thread only: connections by every connection id they answer to.
  std::map<std::string, std::shared_ptr<QuicServerConnection>, std::less<>> connections_;
  // Most datagrams read in one turn of the thread.
  static constexpr int kMaxBurst = 32;
  // Connections that read datagrams in the current burst.
  std::vector<std::shared_ptr<QuicServerConnection>> touched_;

  std::atomic<bool> drop_datagrams_{false};
  std::atomic<size_t> reset_stream_after_{0};
  std::atomic<size_t> close_connection_after_{0};
  std::atomic<size_t> connections_accepted_{0};
  std::atomic<size_t> resumed_handshakes_{0};
  std::atomic<size_t> open_connections_{0};
  std::atomic<size_t> datagrams_sent_{0};
  std::atomic<size_t> datagrams_without_stream_data_{0};
  mutable std::mutex datagrams_mutex_;
  std::condition_variable datagrams_changed_;
  size_t datagrams_received_ = 0;  // guarded by datagrams_mutex_
  size_t largest_datagram_received_ = 0;  // guarded by datagrams_mutex_
  std::vector<std::chrono::nanoseconds> delays_without_stream_data_;  // guarded by datagrams_mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_QUIC_SERVER_H_
