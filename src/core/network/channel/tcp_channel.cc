/*
 * Drives one socket through two phases told apart by connecting_. While it is set, the socket
 * carries the connect and, on a long connection that does not skip it, one ping and its reply;
 * ReportConnectResult ends the phase. After a success, StartRead and DoWriteLoop move the
 * delegate's bytes, one read per task and writes until the socket blocks. Both phases share
 * write_buffer_ and read_buffer_, so ordinary traffic must wait for the connect result. The
 * delegate and the connect callback may destroy the channel, so code that goes on after calling
 * them tests a weak pointer first.
 */
#include "core/network/channel/tcp_channel.h"

#include <cstring>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/network/channel/channel_delegate.h"
#include "core/network/proxy/http_proxy_socket.h"
#include "core/network/proxy/proxy_config.h"
#include "core/network/proxy/socks5_proxy_socket.h"
#include "core/network/sso/sso_packet.h"
#include "core/network/sso/sso_wire_reader.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"
#include "platform/net/address_list.h"
#include "platform/net/net_errors.h"

namespace {

constexpr char kPingCommand[] = "OS.Hello";
// Keys in RuntimeInfoStore for the duration, in milliseconds, of the latest connect and the latest
// ping.
constexpr uint32_t kRuntimeConnectCost = 1010;
constexpr uint32_t kRuntimePingCost = 1011;
constexpr int32_t kProxyTypeHttp = 1;
constexpr int32_t kProxyTypeSocks5 = 2;
// A read of zero bytes is the peer's close; it is reported as this error.
constexpr int kPeerClosedError = net::ERR_SOCKS_CONNECTION_FAILED;
constexpr char kZeroReadText[] =
    "receive 0-length datagram because of disconnected by operator system or router or server";

// A socket result of 0 from a write means nothing moved; it is a failure, not
// the success that code 0 would report.
int WriteFailure(int result) { return result == 0 ? net::ERR_CONNECTION_CLOSED : result; }

}  // namespace

TcpChannel::TcpChannel(uint32_t channel_id, bool is_long_connection)
    : channel_id_(channel_id),
      is_long_connection_(is_long_connection),
      read_buffer_(base::MakeRefCounted<net::IOBuffer>(kReadBufferSize)) {}

TcpChannel::~TcpChannel() = default;

void TcpChannel::SetDelegate(ChannelDelegate* delegate) { delegate_ = delegate; }

bool TcpChannel::IsConnected() const { return socket_ != nullptr && socket_->IsConnected(); }

bool TcpChannel::SocketUsable() const { return socket_ != nullptr && !closed_; }

// Reads end_point_, so Connect must set that first. The proxy is looked up anew for each connect,
// and a proxy type other than the two handled here falls through to a direct socket.
std::unique_ptr<net::TCPClientSocket> TcpChannel::CreateSocket() const {
  const im::ProxyInfo proxy = ProxyConfig::GetInstance()->GetProxyInfo(end_point_.ToString(), false);
  if (proxy.proxy_type == kProxyTypeHttp || proxy.proxy_type == kProxyTypeSocks5) {
    if (is_long_connection_) {
      // The credentials show only as their sizes.
      NEROVA_LOG(kLogInfo, "tcp channel through proxy|channel id:%u|%s", channel_id_, proxy.ToString().c_str());
    }
    const std::string host = end_point_.ToStringWithoutPort();
    if (proxy.proxy_type == kProxyTypeHttp) {
      return std::make_unique<HttpProxySocket>(host, end_point_.port(), proxy.proxy_host, proxy.proxy_port,
                                               proxy.proxy_username, proxy.proxy_password);
    }
    return std::make_unique<Socks5ProxySocket>(host, end_point_.port(), proxy.proxy_host, proxy.proxy_port,
                                               proxy.proxy_username, proxy.proxy_password);
  }
  const net::AddressList addresses(end_point_);
  if (!socket_factory_.is_null()) return socket_factory_.Run(addresses);
  return std::make_unique<net::TCPClientSocket>(addresses);
}

void TcpChannel::Connect(const net::IPEndPoint& end_point, ConnectCallback callback) {
  if (is_long_connection_) {
    NEROVA_LOG(kLogInfo, "tcp channel connect|channel id:%u|server address:%s", channel_id_,
               end_point.ToString().c_str());
  }
  connecting_ = true;
  closed_ = false;
  end_point_ = end_point;
  ping_reply_.Clear();
  connect_start_ms_ = GetSteadyClockMs();
  ping_start_ms_ = 0;
  ping_sent_ = false;
  handshake_broken_ = false;
  connect_callback_ = std::move(callback);
  write_buffer_ = nullptr;
  write_in_flight_ = false;
  read_in_flight_ = false;
  read_scheduled_ = false;
  // A pause does not carry over to a new connection; a delegate that still wants one has to ask
  // again.
  read_paused_ = false;
  // Bound into the connect completion and into scheduled reads, which compare it with
  // connect_attempt_ when they run. After a second Connect a result bound with 1 meets 2 and is
  // ignored.
  const uint64_t attempt = ++connect_attempt_;

  // One timer covers both the transport connect and the ping exchange: if connecting takes 3 of
  // the 10 seconds, 7 are left for the reply.
  connect_timer_.Start(FROM_HERE, base::Seconds(kConnectTimeoutSeconds),
                       base::BindOnce(&TcpChannel::OnConnectTimeout, weak_factory_.GetWeakPtr()));

  socket_ = CreateSocket();
  // Set before connecting so that they hold for an immediate connect too and
  // the receive window is sized before the handshake.
  socket_->SetSendBufferSize(kSendBufferSize);
  socket_->SetReceiveBufferSize(kReceiveBufferSize);
  socket_->SetNoDelay(true);
  const int result =
      socket_->Connect(base::BindOnce(&TcpChannel::OnSocketConnected, weak_factory_.GetWeakPtr(), attempt));
  if (result == net::ERR_IO_PENDING) return;
  // Connected (or failed) at once: finish on the next turn of the loop, so
  // that the callback never runs inside Connect.
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&TcpChannel::OnSocketConnected, weak_factory_.GetWeakPtr(), attempt, result));
}

// Reports through ReportConnectResult directly, so handshake_broken_ stays false even when the
// time runs out during the ping.
void TcpChannel::OnConnectTimeout() {
  if (connecting_) ReportConnectResult(9510, "socket connect timeout");
}

void TcpChannel::OnSocketConnected(uint64_t attempt, int result) {
  // The second test catches an attempt that has already ended: the timeout and Close both clear
  // connecting_ without changing the attempt number.
  if (attempt != connect_attempt_ || !connecting_) return;
  // Stored before the result is judged, so that ReportConnectResult finds this attempt's cost for
  // its log line on failure as well.
  RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeConnectCost, GetSteadyClockElapsedMs(connect_start_ms_));
  if (result != net::OK) {
    ReportConnectResult(static_cast<int32_t>(NetErrorToIMErrorCode(result)), NetErrorToString(result));
    return;
  }
  if (is_long_connection_ && !skip_ping_) {
    ping_start_ms_ = GetSteadyClockMs();
    ping_sent_ = true;
    SendPing();
    return;
  }
  // The callback may drop the last reference to the channel. If it merely closes the channel, the
  // weak pointer still holds and StartRead stops at SocketUsable.
  base::WeakPtr<TcpChannel> self = weak_factory_.GetWeakPtr();
  ReportConnectResult(0, is_long_connection_ ? "OK" : "");
  if (self) StartRead();
}

// The common end of a connect, good or bad. The state is settled before the callback runs, so a
// callback that calls TryWrite at once is not turned away by connecting_, and any unsent rest of a
// ping is gone with write_buffer_. Nothing may follow the callback here, since the channel may no
// longer exist when it returns.
void TcpChannel::ReportConnectResult(int32_t code, const std::string& message) {
  connect_timer_.Stop();
  connecting_ = false;
  write_buffer_ = nullptr;
  ping_reply_.Clear();
  const uint64_t connect_cost = RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeConnectCost);
  const std::string address = end_point_.ToStringWithoutPort();
  if (ping_sent_) {
    const uint64_t ping_cost = GetSteadyClockElapsedMs(ping_start_ms_);
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimePingCost, ping_cost);
    if (is_long_connection_) {
      NEROVA_LOG(kLogInfo,
                 "tcp channel connect completed|channel id:%u|server address:%s:%hu|connect cost "
                 "time:%lldms|ping cost time:%lldms|error_code:%d|error_message:%s",
                 channel_id_, address.c_str(), end_point_.port(), static_cast<long long>(connect_cost),
                 static_cast<long long>(ping_cost), code, message.c_str());
    }
  } else if (is_long_connection_) {
    NEROVA_LOG(kLogInfo,
               "tcp channel connect completed|channel id:%u|server address:%s:%hu|connect cost "
               "time:%lldms|error_code:%d|error_message:%s",
               channel_id_, address.c_str(), end_point_.port(), static_cast<long long>(connect_cost), code,
               message.c_str());
  }
  if (!connect_callback_.is_null()) {
    // Moved out so that the member is already empty while the callback runs: a Connect made from
    // inside it can store its own callback there.
    ConnectCallback callback = std::move(connect_callback_);
    std::move(callback).Run(channel_id_, false, code, message);
  }
}

void TcpChannel::ReportBrokenHandshake(int32_t code, const std::string& message) {
  // Set first, because the connect callback runs inside the next call and may ask HandshakeBroken
  // straight away.
  handshake_broken_ = true;
  ReportConnectResult(code, message);
}

// ---- Ping ----

void TcpChannel::SendPing() {
  SsoPacket ping(/*use_light_head=*/true);
  ping.SetCommand(kPingCommand);
  im::basic::NQCopyOnWriteBuffer bytes;
  // An empty packet is refused too, as it would leave WritePing nothing to send. The failure is
  // local, so it does not count as a broken handshake.
  if (!ping.Pack(&bytes) || bytes.empty()) {
    ReportConnectResult(9501, "ping packet encode failed");
    return;
  }
  auto buffer = base::MakeRefCounted<net::IOBuffer>(static_cast<int>(bytes.size()));
  std::memcpy(buffer->data(), bytes.cdata(), bytes.size());
  // The wrapper remembers how much has been sent, so a partial write continues where the last one
  // stopped.
  write_buffer_ = base::MakeRefCounted<net::DrainableIOBuffer>(buffer, buffer->size());
  WritePing();
}

// Loops while writes finish at once. A pending write leaves the loop, and OnPingWritten enters it
// again after judging the result in the same HandlePingWriteResult.
void TcpChannel::WritePing() {
  while (connecting_ && write_buffer_ != nullptr) {
    const int result = socket_->Write(write_buffer_.get(), write_buffer_->BytesRemaining(),
                                      base::BindOnce(&TcpChannel::OnPingWritten, weak_factory_.GetWeakPtr()));
    if (result == net::ERR_IO_PENDING) {
      write_in_flight_ = true;
      return;
    }
    if (!HandlePingWriteResult(result)) return;
  }
}

void TcpChannel::OnPingWritten(int result) {
  write_in_flight_ = false;
  if (!connecting_) return;
  if (HandlePingWriteResult(result)) WritePing();
}

bool TcpChannel::HandlePingWriteResult(int result) {
  if (result <= 0) {
    const int error = WriteFailure(result);
    ReportBrokenHandshake(static_cast<int32_t>(NetErrorToIMErrorCode(error)), NetErrorToString(error));
    return false;
  }
  // If a write takes 40 bytes of a 60-byte ping, 20 remain and true asks for another write; once
  // those are sent, the reply is read.
  write_buffer_->DidConsume(result);
  if (write_buffer_->BytesRemaining() > 0) return true;
  write_buffer_ = nullptr;
  ReadPingReply();
  // False although the ping went out: the reply may already have been handled inside ReadPingReply
  // and the channel destroyed, so the write loop must not look at its members again.
  return false;
}

void TcpChannel::ReadPingReply() {
  while (true) {
    if (!connecting_ || !SocketUsable()) {
      ReportConnectResult(7009, "connection has been interrupt");
      return;
    }
    const int result = socket_->Read(read_buffer_.get(), kReadBufferSize,
                                     base::BindOnce(&TcpChannel::OnPingRead, weak_factory_.GetWeakPtr()));
    if (result == net::ERR_IO_PENDING) return;
    if (!HandlePingReadResult(result)) return;
  }
}

void TcpChannel::OnPingRead(int result) {
  if (!connecting_) return;
  if (HandlePingReadResult(result)) ReadPingReply();
}

bool TcpChannel::HandlePingReadResult(int result) {
  if (result == 0) {
    NEROVA_LOG_LIMITED(kLogError, "%s", kZeroReadText);
    result = kPeerClosedError;
  }
  if (result < 0) {
    ReportBrokenHandshake(static_cast<int32_t>(NetErrorToIMErrorCode(result)), NetErrorToString(result));
    return false;
  }
  // The reply may come in pieces. If 50 bytes arrive as 3, 20 and 27, the first 3 are too few for
  // the length field, 23 is still below 50, and only the full 50 go on to Unpack.
  ping_reply_.AppendData(read_buffer_->data(), static_cast<size_t>(result));
  if (ping_reply_.size() < 4) return true;
  const uint32_t length = SsoWireReader::PeekU32(ping_reply_.cdata());
  // The length counts the whole packet with its own four bytes, so a value of 0 to 3 is refused
  // here as well: at least 4 bytes are held by now. Bytes beyond the reply are an error, not the
  // start of the delegate's data.
  if (length > kMaxPingReplySize || ping_reply_.size() > length) {
    ReportBrokenHandshake(kErrorBadHandshakeReply, "invalid ping response packet size");
    return false;
  }
  if (ping_reply_.size() < length) return true;

  SsoPacket reply(/*use_light_head=*/true);
  reply.SetBody(ping_reply_);
  im::basic::NQCopyOnWriteBuffer body;
  if (!reply.Unpack(&body) || reply.GetCommand() != kPingCommand) {
    ReportBrokenHandshake(kErrorBadHandshakeReply, "decode ping response packet failed");
    return false;
  }
  if (is_long_connection_) {
    NEROVA_LOG(kLogInfo, "channel ping|channel id:%u|client ip:%s", channel_id_, reply.GetClientIP().c_str());
  }
  base::WeakPtr<TcpChannel> self = weak_factory_.GetWeakPtr();
  ReportConnectResult(0, "");
  if (self) StartRead();
  // False on success too: the ping's read loop has to end, because StartRead has taken over the
  // read side.
  return false;
}

// ---- Reading ----

void TcpChannel::StartRead() {
  if (!SocketUsable() || connecting_ || read_paused_ || read_in_flight_) return;
  int size = 0;
  current_read_ = delegate_ != nullptr ? delegate_->GetReadBuffer(&size) : nullptr;
  // The delegate's buffer is used only for a size from 1 up to what it holds. With a 4096-byte
  // buffer, a size of 0 or 5000 falls back to the channel's own, so the read cannot run past the
  // end.
  if (current_read_ == nullptr || size <= 0 || size > current_read_->size()) {
    current_read_ = read_buffer_;
    size = kReadBufferSize;
  }
  const int result = socket_->Read(current_read_.get(), size,
                                   base::BindOnce(&TcpChannel::OnReadComplete, weak_factory_.GetWeakPtr()));
  if (result == net::ERR_IO_PENDING) {
    read_in_flight_ = true;
    return;
  }
  if (HandleReadResult(result, false)) ScheduleRead();
}

void TcpChannel::OnReadComplete(int result) {
  // Cleared before the bytes are handed on, so a ResumeReading from inside OnRead can post the
  // next read. The ScheduleRead below then finds read_scheduled_ set and posts no second one.
  read_in_flight_ = false;
  if (HandleReadResult(result, true)) ScheduleRead();
}

void TcpChannel::ScheduleRead() {
  // One read per turn of the loop: a server that keeps the socket full must
  // not keep the logic thread from its other tasks.
  if (read_scheduled_) return;
  read_scheduled_ = true;
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&TcpChannel::OnScheduledRead, weak_factory_.GetWeakPtr(), connect_attempt_));
}

void TcpChannel::OnScheduledRead(uint64_t attempt) {
  // A read scheduled for a connection that has since been replaced; the
  // flag belongs to the new one.
  if (attempt != connect_attempt_) return;
  read_scheduled_ = false;
  StartRead();
}

// Sets a flag and cancels nothing: a read task already posted still runs, and StartRead turns it
// away.
void TcpChannel::PauseReading() { read_paused_ = true; }

void TcpChannel::ResumeReading() {
  if (!read_paused_) return;
  read_paused_ = false;
  // With a read in flight nothing needs posting, since its completion schedules the next one.
  if (SocketUsable() && !connecting_ && !read_in_flight_) ScheduleRead();
}

bool TcpChannel::HandleReadResult(int result, bool from_completion) {
  if (result > 0) {
    if (delegate_ == nullptr) return true;
    base::WeakPtr<TcpChannel> self = weak_factory_.GetWeakPtr();
    // The delegate may let go of the buffer or the channel during the call.
    const scoped_refptr<net::IOBuffer> buffer = std::move(current_read_);
    delegate_->OnRead(buffer->data(), static_cast<size_t>(result));
    // A delegate that closed the channel but left it alive still gives true; the read scheduled
    // after that ends at SocketUsable.
    return static_cast<bool>(self);
  }
  if (result == 0) {
    if (is_long_connection_) {
      if (from_completion) {
        NEROVA_LOG_LIMITED(kLogError, "channel id:%u|%s", channel_id_, kZeroReadText);
      } else {
        NEROVA_LOG_LIMITED(kLogError, "%s", kZeroReadText);
      }
    }
    result = kPeerClosedError;
  }
  ReportError(result);
  return false;
}

// ---- Writing ----

void TcpChannel::TryWrite() {
  // The ping owns the socket's write side until the connect result.
  if (write_in_flight_ || connecting_) return;
  DoWriteLoop();
}

void TcpChannel::DoWriteLoop() {
  // Tested on every pass, because the delegate may close the channel or start a new connect during
  // the calls made below.
  while (SocketUsable() && !connecting_) {
    // What is left of the current buffer goes out before the delegate is asked for more, which
    // keeps its bytes in order.
    if (write_buffer_ == nullptr) {
      if (delegate_ == nullptr) return;
      int size = 0;
      scoped_refptr<net::IOBuffer> next = delegate_->OnCanWrite(&size);
      if (next == nullptr || size <= 0) return;
      write_buffer_ = base::MakeRefCounted<net::DrainableIOBuffer>(std::move(next), size);
      if (write_buffer_->BytesRemaining() == 0) {
        write_buffer_ = nullptr;
        return;
      }
    }
    const int result = socket_->Write(write_buffer_.get(), write_buffer_->BytesRemaining(),
                                      base::BindOnce(&TcpChannel::OnWriteComplete, weak_factory_.GetWeakPtr()));
    if (result == net::ERR_IO_PENDING) {
      write_in_flight_ = true;
      return;
    }
    if (!HandleWriteResult(result)) return;
  }
}

void TcpChannel::OnWriteComplete(int result) {
  write_in_flight_ = false;
  if (HandleWriteResult(result)) DoWriteLoop();
}

// Serves writes that finish at once and those that finish later. The delegate hears of each write,
// not of each buffer: 100 bytes sent as 60 and 40 give OnWriteComplete(60), then
// OnWriteComplete(40).
bool TcpChannel::HandleWriteResult(int result) {
  if (result <= 0) {
    ReportError(WriteFailure(result));
    return false;
  }
  // Consume first: the rest of this buffer is what the next write sends,
  // whatever the delegate does meanwhile.
  if (write_buffer_ != nullptr) {
    write_buffer_->DidConsume(result);
    if (write_buffer_->BytesRemaining() == 0) write_buffer_ = nullptr;
  }
  if (delegate_ == nullptr) return true;
  base::WeakPtr<TcpChannel> self = weak_factory_.GetWeakPtr();
  delegate_->OnWriteComplete(result);
  return static_cast<bool>(self);
}

void TcpChannel::ReportError(int net_error) {
  const int32_t code = static_cast<int32_t>(NetErrorToIMErrorCode(net_error));
  const std::string message = NetErrorToString(net_error);
  // A server that breaks every connection would otherwise write (and
  // report) a line per reconnect.
  static LogRateLimiter limiter;
  uint64_t suppressed = 0;
  // The order of the tests matters: an error on a short connection never reaches the limiter,
  // which all channels share, and so uses up none of its allowance.
  if (is_long_connection_ && limiter.Allow(&suppressed)) {
    const std::string line = LogRateLimiter::WithSuppressedCount(
        FormatString("Error occurred when reading or writing network data|channel id:%u|error code:%d|error msg:%s",
                     channel_id_, code, message.c_str()),
        suppressed);
    Logger::Log(kLogError, __FILE__, __func__, __LINE__, line);
    EventReporter::Current()->ReportLogEvent(kLogError, line);
  }
  // Outside the rate limit, so the delegate hears of errors whose log line was held back. It comes
  // last because the channel may be gone afterwards.
  if (delegate_ != nullptr) delegate_->OnChannelError(code, message);
}

// ---- Close ----

void TcpChannel::Close() {
  if (socket_ != nullptr) {
    // closed_ is still false on the first Close of a connection, so a repeated call adds no second
    // line.
    if (is_long_connection_ && !closed_) NEROVA_LOG(kLogInfo, "channel close|channel id:%u", channel_id_);
    socket_->Disconnect();
  }
  // end_point_ and handshake_broken_ are left alone, so the server address and HandshakeBroken
  // still answer for the closed connection.
  closed_ = true;
  connect_timer_.Stop();
  connecting_ = false;
  write_buffer_ = nullptr;
  write_in_flight_ = false;
  read_in_flight_ = false;
}
