// ProxyClientSocket: a TCP client socket aimed at a proxy whose Connect first
// connects to the proxy and then runs the proxy's handshake, which opens a
// tunnel to the destination. Once the tunnel stands, reads and writes pass
// straight through to the TCP connection. HttpProxySocket and
// Socks5ProxySocket supply the messages and read the answers; this class runs
// the steps (connect, write a message whole, read its answer, repeat) with
// the socket contract of the net layer: Connect returns a result at once or
// ERR_IO_PENDING and later runs its callback, never from within the call.
//
// The handshake is bounded: in time (kHandshakeTimeoutSeconds from Connect,
// then ERR_TIMED_OUT), and in size (each answer has a bound the subclass
// enforces). A proxy that closes the connection during the handshake ends it
// with ERR_SOCKS_CONNECTION_FAILED and a log line that says so. A failed
// handshake closes the connection to the proxy.
//
// Lives on the thread that created it (the logic thread for the TCP
// channel), which must run a task runner; owned by its user. The proxy's
// host is resolved in the constructor, on that thread. Passwords are never
// logged: log lines show their length.
#ifndef NEROVA_CORE_NETWORK_PROXY_PROXY_CLIENT_SOCKET_H_
#define NEROVA_CORE_NETWORK_PROXY_PROXY_CLIENT_SOCKET_H_

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/one_shot_timer.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/completion_once_callback.h"
#include "platform/net/drainable_io_buffer.h"
#include "platform/net/growable_io_buffer.h"
#include "platform/net/tcp_client_socket.h"

class ProxyClientSocket : public net::TCPClientSocket {
 public:
  static constexpr int kHandshakeTimeoutSeconds = 10;
  // User names and passwords are sent with a length byte (SOCKS5).
  static constexpr size_t kMaxCredentialSize = 255;

  ~ProxyClientSocket() override;

  // StreamSocket. Connect checks the credentials and the destination first
  // (ERR_MALFORMED_IDENTITY, ERR_INVALID_ARGUMENT), answers OK at once when
  // the tunnel already stands and ERR_UNEXPECTED while a handshake runs.
  int Connect(net::CompletionOnceCallback callback) override;
  // Closes the connection, forgets the tunnel and drops the callback.
  void Disconnect() override;
  // False until the tunnel stands.
  bool IsConnected() const override;
  bool IsConnectedAndIdle() const override;
  // Bytes of the tunnel that arrived with the proxy's answer come first.
  // Both answer ERR_SOCKET_NOT_CONNECTED before the tunnel stands.
  int Read(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override;
  int Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override;

  const std::string& destination_host() const { return destination_host_; }
  uint16_t destination_port() const { return destination_port_; }

 protected:
  // What the answer received so far means.
  enum class ReplyStep {
    kReadMore,     // read again (at most ReadLimit bytes)
    kWriteNext,    // the answer is done: send the next message
    kEstablished,  // the tunnel stands
    kFailed,       // the handshake failed with *error
  };

  ProxyClientSocket(std::string destination_host, uint16_t destination_port, const std::string& proxy_host,
                    uint16_t proxy_port, std::string user_name, std::string password, int initial_read_capacity,
                    int max_read_capacity);

  // Called by Connect before anything moves: OK, or the error Connect
  // returns (after logging why).
  virtual int CheckDestination() const = 0;
  // Resets the subclass to the first message of the handshake.
  virtual void ResetHandshake() = 0;
  // The next message to send; OK or a net error.
  virtual int BuildMessage(std::string* message) = 0;
  // The answer to the last message as received so far (never empty).
  virtual ReplyStep OnReplyBytes(std::span<const uint8_t> received, int* error) = 0;
  // The most bytes the next read of the answer may take; the free space of
  // the read buffer bounds it as well.
  virtual int ReadLimit(int received) const = 0;

  // Bytes that arrived behind the answer: the first bytes of the tunnel.
  void KeepTunnelBytes(std::span<const uint8_t> bytes);

  bool has_credentials() const { return !user_name_.empty() || !password_.empty(); }
  const std::string& user_name() const { return user_name_; }
  const std::string& password() const { return password_; }

 private:
  enum class State { kNone, kTcpConnect, kTcpConnectComplete, kWrite, kWriteComplete, kRead, kReadComplete };

  int DoLoop(int result);
  int DoTcpConnect();
  int DoTcpConnectComplete(int result);
  int DoWrite();
  int DoWriteComplete(int result);
  int DoRead();
  int DoReadComplete(int result);
  void OnIOComplete(int result);
  void OnHandshakeTimeout();
  // Ends a handshake that did not complete at once: a failure closes the
  // connection, then the callback runs.
  void FinishHandshake(int result);

  const std::string destination_host_;
  const uint16_t destination_port_;
  const std::string user_name_;
  const std::string password_;
  const int initial_read_capacity_;
  const int max_read_capacity_;

  State next_state_ = State::kNone;
  bool established_ = false;
  net::CompletionOnceCallback connect_callback_;
  scoped_refptr<net::DrainableIOBuffer> write_buffer_;
  const scoped_refptr<net::GrowableIOBuffer> read_buffer_;
  std::string tunnel_bytes_;
  base::OneShotTimer handshake_timer_;

  base::WeakPtrFactory<ProxyClientSocket> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_PROXY_PROXY_CLIENT_SOCKET_H_
