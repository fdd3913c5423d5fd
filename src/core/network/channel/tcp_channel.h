// TcpChannel: a Channel over one TCP connection, direct or through an HTTP
// or SOCKS5 proxy (HttpProxySocket, Socks5ProxySocket) as ProxyConfig says
// for the end point. A long-connection channel proves the connection with an
// "OS.Hello" ping before it reports success (unless told to skip it); then
// the channel pumps bytes between the socket and its delegate: every read
// goes to ChannelDelegate::OnRead, and TryWrite writes what
// ChannelDelegate::OnCanWrite hands out until the socket would block.
// It reads at most once per turn of the loop (the next read is a posted
// task), so a server that floods the socket cannot starve the other tasks of
// the thread, and it stops reading while its delegate pauses it.
//
// Lives on the logic thread; made by ChannelFactory and shared by its users.
// Every socket completion and the connect timer are bound to a weak pointer,
// and every call into the delegate or the connect callback is allowed to
// close or destroy the channel: nothing is touched after such a call unless
// the channel is still alive.
#ifndef NEROVA_CORE_NETWORK_CHANNEL_TCP_CHANNEL_H_
#define NEROVA_CORE_NETWORK_CHANNEL_TCP_CHANNEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/channel/channel.h"
#include "platform/base/callback.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/address_list.h"
#include "platform/net/drainable_io_buffer.h"
#include "platform/net/io_buffer.h"
#include "platform/net/ip_endpoint.h"
#include "platform/net/tcp_client_socket.h"

class TcpChannel : public Channel {
 public:
  static constexpr int kReadBufferSize = 65536;
  static constexpr int kSendBufferSize = 49152;
  static constexpr int kReceiveBufferSize = 65536;
  static constexpr int kConnectTimeoutSeconds = 10;
  // A ping reply is a light packet: 18 bytes and two texts of at most 255
  // bytes each. A length field beyond this is refused at once instead of
  // collecting bytes until the connect times out.
  static constexpr uint32_t kMaxPingReplySize = 1024;

  TcpChannel(uint32_t channel_id, bool is_long_connection);
  TcpChannel(const TcpChannel&) = delete;
  TcpChannel& operator=(const TcpChannel&) = delete;
  // Closes the socket; pending completions and the connect callback are
  // dropped without running.
  ~TcpChannel() override;

  // Channel.
  void SetDelegate(ChannelDelegate* delegate) override;
  // Starts connecting and returns at once; |callback| runs exactly once,
  // later, never from within this call.
  void Connect(const net::IPEndPoint& end_point, ConnectCallback callback) override;
  bool IsConnected() const override;
  void Close() override;
  void TryWrite() override;
  uint32_t GetChannelID() const override { return channel_id_; }
  net::IPAddress GetServerAddress() const override { return end_point_.address(); }
  uint16_t GetPort() const override { return end_point_.port(); }
  void SetSkipPing(bool skip_ping) override { skip_ping_ = skip_ping; }
  void PauseReading() override;
  void ResumeReading() override;
  bool HandshakeBroken() const override { return handshake_broken_; }

  bool is_long_connection() const { return is_long_connection_; }

  // Makes the direct sockets of later connects (not the proxy sockets);
  // tests use it to see a socket that connects at once. Null restores the
  // plain TCP socket.
  using SocketFactory = base::RepeatingCallback<std::unique_ptr<net::TCPClientSocket>(const net::AddressList&)>;
  void SetSocketFactoryForTesting(SocketFactory factory) { socket_factory_ = std::move(factory); }

 private:
  std::unique_ptr<net::TCPClientSocket> CreateSocket() const;
  // True while the socket is open and not closed by the owner. A peer that
  // closed its side still counts: the next read reports it.
  bool SocketUsable() const;

  void OnConnectTimeout();
  void OnSocketConnected(uint64_t attempt, int result);
  void ReportConnectResult(int32_t code, const std::string& message);
  // The server ended the ping exchange or answered it wrongly: the connect
  // fails with |code| and counts as a broken handshake.
  void ReportBrokenHandshake(int32_t code, const std::string& message);

  void SendPing();
  void WritePing();
  void OnPingWritten(int result);
  // False when the connect ended (error reported) or the channel is gone.
  bool HandlePingWriteResult(int result);
  void ReadPingReply();
  void OnPingRead(int result);
  // False when the read loop is to stop.
  bool HandlePingReadResult(int result);

  // Starts one read unless reading is paused or one is in flight; its
  // bytes go to the delegate, and the next read is scheduled.
  void StartRead();
  void OnReadComplete(int result);
  // Posts the next read, so that every turn of the loop reads at most once.
  void ScheduleRead();
  void OnScheduledRead(uint64_t attempt);
  // False when the read loop is to stop (error reported, or channel gone).
  bool HandleReadResult(int result, bool from_completion);

  void DoWriteLoop();
  void OnWriteComplete(int result);
  bool HandleWriteResult(int result);

  // Logs and reports a read or write error and tells the delegate. The
  // delegate may destroy the channel.
  void ReportError(int net_error);

  const uint32_t channel_id_;
  const bool is_long_connection_;
  ChannelDelegate* delegate_ = nullptr;
  SocketFactory socket_factory_;

  std::unique_ptr<net::TCPClientSocket> socket_;
  net::IPEndPoint end_point_;
  bool connecting_ = false;
  bool closed_ = false;
  bool skip_ping_ = false;
  // Tells an immediate connect result that was posted for a connect which
  // has since been replaced.
  uint64_t connect_attempt_ = 0;

  base::OneShotTimer connect_timer_;
  uint64_t connect_start_ms_ = 0;
  uint64_t ping_start_ms_ = 0;
  bool ping_sent_ = false;
  bool handshake_broken_ = false;
  im::basic::NQCopyOnWriteBuffer ping_reply_;
  ConnectCallback connect_callback_;

  scoped_refptr<net::DrainableIOBuffer> write_buffer_;
  bool write_in_flight_ = false;
  const scoped_refptr<net::IOBuffer> read_buffer_;
  // The buffer of the read in progress: read_buffer_ or the delegate's.
  scoped_refptr<net::IOBuffer> current_read_;
  bool read_in_flight_ = false;
  bool read_scheduled_ = false;
  bool read_paused_ = false;

  base::WeakPtrFactory<TcpChannel> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_CHANNEL_TCP_CHANNEL_H_
