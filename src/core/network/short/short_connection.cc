/*
 * Runs one request at a time over a channel created for it and hands the outcome to a callback. A
 * Send overload checks its arguments, BeginRequest resets the shared state and starts the timer,
 * and Connect opens the channel. The channel then pulls the outgoing bytes through OnCanWrite and
 * pushes the answer into OnRead. Answers, errors and the time-out of an accepted request meet in
 * Finish, which clears sending_ and closes the channel before it runs the callback. sending_ and
 * request_id_ together turn late completions into no-ops.
 */
#include "core/network/short/short_connection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/sso/sso_packet.h"
#include "core/network/sso/sso_wire_reader.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/net/string_io_buffer.h"

namespace {

constexpr int kInitialReceiveCapacity = 1024;
// Marks a packet as sent over a short connection.
constexpr uint32_t kShortConnectionHeadFlag = 4;
// The reply limit is kMaxReplySize, 3 MiB.
constexpr char kReplySizeOutOfLimit[] = "sso packet size out of limit(3MB)";

uint32_t NextConnectionID() {
  static std::atomic<uint32_t> counter{0};
  return ++counter;
}

std::string AddressListText(const std::vector<im::ServerAddress>& list) {
  std::string text;
  for (const im::ServerAddress& address : list) {
    if (!text.empty()) text += ",";
    text += address.ToString();
  }
  return text;
}

}  // namespace

ShortConnection::ShortConnection()
    : connection_id_(NextConnectionID()), receive_buffer_(base::MakeRefCounted<net::GrowableIOBuffer>()) {
  receive_buffer_->SetCapacity(kInitialReceiveCapacity);
}

ShortConnection::~ShortConnection() {
  // The callback is dropped unrun; the weak pointers die with this object.
  sending_ = false;
  request_timer_.Stop();
  DetachChannel();
}

// Answers from inside Send and leaves callback_, sending_ and the timer alone, so refusing a
// second request does not disturb the one in flight.
void ShortConnection::Refuse(SsoResponseCallback callback, int32_t code, const std::string& message) {
  NEROVA_LOG(kLogError, "connection_id:%u|error_code:%d|error_message:%s|%s", connection_id_, code,
             message.c_str(), log_text_.c_str());
  if (!callback.is_null()) std::move(callback).Run(code, message, im::basic::NQCopyOnWriteBuffer());
}

// Takes the callback by reference because it is moved from only on refusal; when this returns true
// the caller still owns it and passes it on.
bool ShortConnection::CheckNotSending(SsoResponseCallback& callback) {
  if (!sending_) return true;
  Refuse(std::move(callback), 6015, "there is request is sending");
  return false;
}

void ShortConnection::Send(std::unique_ptr<SsoPacket> packet, int64_t timeout_ms, SsoResponseCallback callback) {
  if (timeout_ms <= 0 || packet == nullptr) {
    Refuse(std::move(callback), 6017, "parameters is invalid");
    return;
  }
  if (packet->GetCommand().empty()) {
    Refuse(std::move(callback), 6017, "command is empty");
    return;
  }
  if (!CheckNotSending(callback)) return;

  log_text_ =
      FormatString("command:%s|timeout:%lldms", packet->GetCommand().c_str(), static_cast<long long>(timeout_ms));
  packet->AddHeadFlags(kShortConnectionHeadFlag);
  im::basic::NQCopyOnWriteBuffer packed;
  if (!packet->Pack(&packed)) {
    // BeginRequest has not run yet, so write_started_ may still be true from an earlier request;
    // left so, Finish would time this one from the old send_start_ms_.
    write_started_ = false;
    callback_ = std::move(callback);
    Finish(9501, "sso packet encode failed", im::basic::NQCopyOnWriteBuffer());
    return;
  }
  // Starts the timer before the name lookup, so the time-out covers resolution, connecting and the
  // answer together. It also raises request_id_, which the lookup callback below must carry.
  BeginRequest(reinterpret_cast<const char*>(packed.cdata()), packed.size(), /*expects_sso_reply=*/true,
               timeout_ms, std::move(callback));

  const std::vector<im::ServerAddress> domains =
      SystemConfig::GetInstance()->GetConnectionDomainAddressList(false);
  log_text_ += FormatString("|domain_list:<%s>", AddressListText(domains).c_str());
  local_dns_.GetIPList(
      domains,
      base::BindOnce(&ShortConnection::OnIPList, weak_factory_.GetWeakPtr(), request_id_, GetSteadyClockMs()),
      /*resolve_all=*/false);
}

void ShortConnection::Send(const im::ServerAddress& address, const im::basic::NQCopyOnWriteBuffer& bytes,
                           int64_t timeout_ms, SsoResponseCallback callback) {
  if (timeout_ms <= 0 || bytes.empty()) {
    Refuse(std::move(callback), 6017, "parameters is invalid");
    return;
  }
  if (!CheckNotSending(callback)) return;

  log_text_ = FormatString("connect address:%s|data size:%zu|timeout:%lldms", address.ToString().c_str(),
                           bytes.size(), static_cast<long long>(timeout_ms));
  BeginRequest(reinterpret_cast<const char*>(bytes.cdata()), bytes.size(), /*expects_sso_reply=*/false, timeout_ms,
               std::move(callback));
  Connect(CommonUtil::MakeIPEndPoint(address.ip, address.port));
}

void ShortConnection::BeginRequest(const char* data, size_t size, bool expects_sso_reply, int64_t timeout_ms,
                                   SsoResponseCallback callback) {
  ++request_id_;
  // A channel left from the previous request is done with.
  DetachChannel();
  write_bytes_.assign(data, size);
  write_offset_ = 0;
  sending_ = true;
  connected_ = false;
  write_started_ = false;
  expects_sso_reply_ = expects_sso_reply;
  receive_buffer_->set_offset(0);
  callback_ = std::move(callback);
  // A time-out beyond what microseconds can hold waits as long as possible.
  constexpr int64_t kMaxTimeoutMs = std::numeric_limits<int64_t>::max() / 1000;
  // The limit is 9223372036854775 ms; one more would overflow int64 once multiplied by 1000.
  const base::TimeDelta timeout =
      timeout_ms > kMaxTimeoutMs ? base::TimeDelta::Max() : base::Milliseconds(timeout_ms);
  request_timer_.Start(FROM_HERE, timeout,
                       base::BindOnce(&ShortConnection::OnRequestTimeout, weak_factory_.GetWeakPtr()));
}

void ShortConnection::OnIPList(uint64_t request_id, uint64_t start_ms, std::vector<im::ServerAddress> list) {
  // sending_ rejects an answer that comes after a time-out; the ID rejects one from an earlier
  // request while a newer one is running.
  if (!sending_ || request_id != request_id_) return;
  if (list.empty()) {
    Finish(9516, "iplist by localdns is empty", im::basic::NQCopyOnWriteBuffer());
    return;
  }
  // Only the first address is tried; a failed connect ends the request rather than moving on to
  // the next entry.
  const im::ServerAddress& first = list.front();
  log_text_ += FormatString("|cost_time:%lldms|connect address:%s",
                            static_cast<long long>(GetSteadyClockElapsedMs(start_ms)), first.ToString().c_str());
  Connect(CommonUtil::MakeIPEndPoint(first.ip, first.port));
}

void ShortConnection::Connect(const net::IPEndPoint& end_point) {
  connect_start_ms_ = GetSteadyClockMs();
  // Zeroed so that a request ending before its connect result, or before writing, does not report
  // the previous request's times.
  connect_cost_ = base::TimeDelta();
  request_cost_ = base::TimeDelta();
  send_start_ms_ = 0;
  channel_ = ChannelFactory::GetInstance()->CreateChannel(/*use_quic=*/false, /*is_long_connection=*/false);
  channel_->SetDelegate(this);
  channel_->Connect(end_point,
                    base::BindOnce(&ShortConnection::OnConnectComplete, weak_factory_.GetWeakPtr(), request_id_));
}

void ShortConnection::OnConnectComplete(uint64_t request_id, uint32_t /*channel_id*/, bool /*is_quic*/,
                                        int32_t code, const std::string& message) {
  if (!sending_ || request_id != request_id_) return;
  connect_cost_ = base::Milliseconds(static_cast<int64_t>(GetSteadyClockElapsedMs(connect_start_ms_)));
  if (code != 0) {
    Finish(code, message, im::basic::NQCopyOnWriteBuffer());
    return;
  }
  connected_ = true;
  // Start time and flag are set before TryWrite, so that a Finish reached from within that call
  // would measure from the right moment.
  send_start_ms_ = GetSteadyClockMs();
  write_started_ = true;
  channel_->TryWrite();
}

void ShortConnection::OnRequestTimeout() {
  if (sending_) Finish(9510, "request timeout", im::basic::NQCopyOnWriteBuffer());
}

// Offers all that is still unsent, as a fresh copy each time; null means nothing to write and
// leaves *size untouched. With 1000 bytes queued and 400 reported written, the next call offers
// the 600 from offset 400.
scoped_refptr<net::IOBuffer> ShortConnection::OnCanWrite(int* size) {
  if (!sending_ || write_offset_ >= write_bytes_.size()) return nullptr;
  auto buffer = base::MakeRefCounted<net::StringIOBuffer>(write_bytes_.substr(write_offset_));
  *size = buffer->size();
  return buffer;
}

void ShortConnection::OnWriteComplete(int bytes) {
  if (bytes > 0) write_offset_ = std::min(write_bytes_.size(), write_offset_ + static_cast<size_t>(bytes));
}

// The buffer's offset marks how many bytes are filled. Capacity at least doubles when it must
// grow, so many small reads cause few reallocations: with 1000 of 1024 bytes filled, 100 more need
// 1100 and the capacity becomes 2048.
void ShortConnection::AppendReceived(const char* bytes, size_t length) {
  const int filled = receive_buffer_->offset();
  const size_t needed = static_cast<size_t>(filled) + length;
  if (needed > static_cast<size_t>(receive_buffer_->capacity())) {
    receive_buffer_->SetCapacity(
        static_cast<int>(std::max(needed, static_cast<size_t>(receive_buffer_->capacity()) * 2)));
  }
  std::memcpy(receive_buffer_->StartOfBuffer() + filled, bytes, length);
  receive_buffer_->set_offset(static_cast<int>(needed));
}

void ShortConnection::OnRead(const char* bytes, size_t length) {
  if (!sending_) return;
  // Raw answers have no framing here: the first read ends the request, however few bytes it
  // brings.
  if (!expects_sso_reply_) {
    AppendReceived(bytes, length);
    const auto received = receive_buffer_->span_before_offset();
    Finish(0, "OK", im::basic::NQCopyOnWriteBuffer(received.data(), received.size()));
    return;
  }
  // Checked before appending, so an SSO answer never fills the buffer past 3145728 bytes: 3145000
  // held plus 1000 arriving is refused.
  if (static_cast<size_t>(receive_buffer_->offset()) + length > kMaxReplySize) {
    Finish(9522, kReplySizeOutOfLimit, im::basic::NQCopyOnWriteBuffer());
    return;
  }
  AppendReceived(bytes, length);
  HandleSsoReply();
}

// Called after each appended read and returns without a result until the packet is whole. The
// leading length counts its own 4 bytes: for a length of 100, 60 received bytes wait and 100 are
// unpacked.
void ShortConnection::HandleSsoReply() {
  const auto received = receive_buffer_->span_before_offset();
  if (received.size() < 4) return;
  const uint32_t length = SsoWireReader::PeekU32(reinterpret_cast<const uint8_t*>(received.data()));
  if (length > kMaxReplySize) {
    Finish(9522, kReplySizeOutOfLimit, im::basic::NQCopyOnWriteBuffer());
    return;
  }
  if (received.size() < length) return;

  SsoPacket reply;
  reply.SetBody(im::basic::NQCopyOnWriteBuffer(received.data(), length));
  im::basic::NQCopyOnWriteBuffer body;
  if (!reply.Unpack(&body)) {
    Finish(9501, "sso packet decode failed", im::basic::NQCopyOnWriteBuffer());
    return;
  }
  // A server that refused the request says so in the packet; that is the
  // result, not success.
  if (reply.GetErrorCode() != 0) {
    Finish(reply.GetErrorCode(), reply.GetErrorMessage(), im::basic::NQCopyOnWriteBuffer());
    return;
  }
  Finish(0, "OK", std::move(body));
}

void ShortConnection::OnChannelError(int32_t code, const std::string& message) {
  if (sending_) Finish(code, message, im::basic::NQCopyOnWriteBuffer());
}

void ShortConnection::DetachChannel() {
  if (channel_ == nullptr) return;
  // Closing first and releasing after: the channel may be the caller of
  // this object right now, and it is built to survive its own release.
  ChannelPtr channel = std::move(channel_);
  // Done before Close so that nothing raised by closing comes back here as a channel error.
  channel->SetDelegate(nullptr);
  channel->Close();
}

// sending_ is cleared and callback_ emptied before the callback runs, so the callback may start a
// new Send on this object. No member may be touched after Run.
void ShortConnection::Finish(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG_LIMITED(kLogError, "connection_id:%u|error_code:%d|error_message:%s|%s", connection_id_, code,
                       message.c_str(), log_text_.c_str());
  }
  if (write_started_) {
    request_cost_ = base::Milliseconds(static_cast<int64_t>(GetSteadyClockElapsedMs(send_start_ms_)));
  }
  sending_ = false;
  request_timer_.Stop();
  DetachChannel();
  if (callback_.is_null()) return;
  SsoResponseCallback callback = std::move(callback_);
  // May destroy this object.
  std::move(callback).Run(code, message, std::move(body));
}
