#include "core/network/packet/packet_processor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/network/packet/packet_io_buffer.h"
#include "core/network/packet/packet_processor_delegate.h"
#include "core/network/sso/sso_wire_reader.h"
#include "core/storage/config/system_config.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

constexpr int32_t kErrInvalidParameter = 6017;
constexpr int32_t kErrInterrupted = 7009;
constexpr int32_t kErrPacketCodec = 9501;
constexpr int32_t kErrTooManyPending = 9507;
constexpr int32_t kErrPacketTooLarge = 9522;
constexpr int32_t kNetworkConnected = 2;
constexpr uint32_t kLogSequenceOnlyBelow = 2;

// Sending is limited to 1 MiB, receiving to 3 MiB; each text names its own.
constexpr char kSendSizeOutOfLimit[] = "sso packet size out of limit(1MB)";
constexpr char kReceiveSizeOutOfLimit[] = "sso packet size out of limit(3MB)";
constexpr char kHelloCommand[] = "OS.Hello";

// Status commands of which only the newest request survives a reconnect.
bool IsNewestOnlyCommand(const std::string& command) {
  return command == "im_open_status.stat_reg" || command == "im_open_status.stat_hello" ||
         command == "im_open_status.stat_foreground" || command == "im_open_status.stat_background" ||
         command == "im_open_status.set_custom_status";
}

// Time-out of one attempt and the number of attempts, by command.
void ChooseTimeout(const std::string& command, base::TimeDelta* timeout, uint32_t* max_retry_count) {
  SystemConfig* config = SystemConfig::GetInstance();
  if (command == "velrun64.trans_emp" || command == "velrun64.trans_emp_reg_online") {
    *timeout = base::TimeDelta::FromSeconds(10);
    *max_retry_count = config->GetMaxRetryCount();
  } else if (command == "group_open_svc.group_msg_send" || command == "million_group_open_svc.group_msg_send" ||
             command == "im_open_msg.msg_send" || command == "im_open_status.stat_reg") {
    const int64_t seconds = config->GetPacketRequestTimeout();
    constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / 1'000'000;
    *timeout = seconds >= kMaxSeconds ? base::TimeDelta::Max() : base::TimeDelta::FromSeconds(seconds);
    *max_retry_count = config->GetMaxRetryCount();
  } else if (command == "group_open_svc.group_msg_get" || command == "million_group_open_svc.group_msg_get") {
    *timeout = config->GetGroupFetchTimeout();
    *max_retry_count = 1;
  } else if (command == kHelloCommand) {
    *timeout = base::TimeDelta::FromSeconds(3);
    *max_retry_count = 1;
  } else {
    *timeout = base::TimeDelta::FromSeconds(15);
    *max_retry_count = 1;
  }
}

bool DetailedLogs() { return SystemConfig::GetInstance()->GetLogLevel() < kLogSequenceOnlyBelow; }

}  // namespace

PacketProcessor::PacketProcessor()
    : task_runner_(base::ThreadTaskRunnerHandle::IsSet() ? base::ThreadTaskRunnerHandle::Get() : nullptr) {}

PacketProcessor::~PacketProcessor() {
  // Every callback is answered, also when the owner goes without Clear.
  if (channel_ || !pending_.empty()) Clear();
}

void PacketProcessor::BindToCurrentThread() {
  scoped_refptr<base::SingleThreadTaskRunner> runner =
      base::ThreadTaskRunnerHandle::IsSet() ? base::ThreadTaskRunnerHandle::Get() : nullptr;
  if (runner == task_runner_) return;
  task_runner_ = std::move(runner);
  // A write posted to the old runner may never run there.
  write_scheduled_ = false;
}

base::TimeTicks PacketProcessor::Now() const {
  return task_runner_ ? task_runner_->NowTicks() : base::TimeTicks::Now();
}

net::IPAddress PacketProcessor::ChannelAddress() const {
  return channel_ ? channel_->GetServerAddress() : net::IPAddress();
}

void PacketProcessor::Send(std::unique_ptr<SsoPacket> packet, SsoResponseCallback callback) {
  const uint32_t sequence = packet->GetSequence();
  const std::string command = packet->GetCommand();
  auto fail = [&](int32_t code, const char* message) {
    if (callback) std::move(callback).Run(code, message, im::basic::NQCopyOnWriteBuffer());
  };
  // Bodies may hold secrets (signatures, message text): only their size is
  // logged.
  if (DetailedLogs()) {
    NEROVA_LOG(kLogTest, "send packet|sequence:%u|command:%s|pb buffer size:%zu", sequence, command.c_str(),
               packet->GetBody().size());
  }
  if (pending_.count(sequence) != 0) {
    NEROVA_LOG(kLogError, "send packet|error code:%d|error message:send duplicate packets", kErrInvalidParameter);
    return fail(kErrInvalidParameter, "send duplicate packets");
  }
  if (pending_.size() <= kMaxPendingWithoutChannel) {
    over_limit_warned_ = false;
  } else if (!over_limit_warned_) {
    // Checked once per stretch above the limit, not once per request: the
    // check may cost a system call, and a channel that fails meanwhile is
    // reported through OnChannelError, which checks again.
    if (channel_ && channel_->IsConnected()) {
      NEROVA_LOG(kLogWarn, "send packet|request out of limit count(1000), API calls are too frequent");
      over_limit_warned_ = true;
    } else {
      NEROVA_LOG(kLogError,
                 "send packet|error code:%d|error msg:request out of limit count(1000), please check network",
                 kErrTooManyPending);
      return fail(kErrTooManyPending, "request out of limit count(1000), please check network");
    }
  }
  if (!packet->IsLightPacket()) {
    packet->AddHeadFlags(8);
    packet->SetSessionCookie(SystemConfig::GetInstance()->GetSessionCookie());
  }
  im::basic::NQCopyOnWriteBuffer packed;
  im::basic::NQCopyOnWriteBuffer packed_tail;
  // A large plain body is sent from the caller's buffer as it is; another
  // large body goes into the storage of the last large request, when nobody
  // holds it any more.
  if (packet->GetBody().size() >= kReadInPlaceSize && !packet->PacksBodyApart()) packed = std::move(pack_spare_);
  if (!packet->Pack(&packed, &packed_tail)) {
    const std::string line = FormatString("send packet|error code:%d|error msg:sso encode failed", kErrPacketCodec);
    Logger::Log(kLogError, __FILE__, __func__, __LINE__, line);
    EventReporter::Current()->ReportLogEvent(kLogError, line);
    return fail(kErrPacketCodec, "sso packet encode failed");
  }
  const base::TimeTicks now = Now();
  auto request = std::make_unique<PendingRequest>(next_request_id_++, sequence, command, now);
  ChooseTimeout(command, &request->timeout, &request->max_retry_count);
  const size_t packed_size = packed.size() + packed_tail.size();
  if (packed_size > kMaxSendPacketSize) {
    const std::string line = FormatString(
        "Send packet failed|error code:%d|error msg:sso packet size(%0.1fMB) out of limit(1MB)|command:%s",
        kErrPacketTooLarge, static_cast<double>(packed_size) / 1024 / 1024, command.c_str());
    Logger::Log(kLogError, __FILE__, __func__, __LINE__, line);
    EventReporter::Current()->ReportLogEvent(kLogError, line);
    return fail(kErrPacketTooLarge, kSendSizeOutOfLimit);
  }
  request->packed = std::move(packed);
  request->packed_tail = std::move(packed_tail);
  request->callback = std::move(callback);
  request->last_sent_time = now;
  PendingRequest* raw = request.get();
  pending_.emplace(sequence, std::move(request));
  SetAttemptDeadline(raw, now + raw->timeout);
  if (IsNewestOnlyCommand(command)) newest_sequence_[command] = sequence;
  QueueForWrite(raw);
  ScheduleWrite();
  if (delegate_) delegate_->OnPacketEnqueue(command);
}

void PacketProcessor::ScheduleWrite() {
  if (!channel_) return;
  if (!task_runner_) {
    channel_->TryWrite();
    return;
  }
  // Requests sent in one burst of tasks go out together: one write at the
  // end of the burst instead of one system call per request.
  if (write_scheduled_) return;
  write_scheduled_ = true;
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&PacketProcessor::RunScheduledWrite, weak_factory_.GetWeakPtr()));
}

void PacketProcessor::RunScheduledWrite() {
  write_scheduled_ = false;
  if (channel_) channel_->TryWrite();
}

void PacketProcessor::SendHello(SsoResponseCallback callback) {
  auto packet = std::make_unique<SsoPacket>(true);
  packet->SetCommand(kHelloCommand);
  Send(std::move(packet), std::move(callback));
}

void PacketProcessor::SetChannel(ChannelPtr channel) {
  if (channel_) {
    channel_->SetDelegate(nullptr);
    channel_->Close();
    channel_.reset();
  }
  ResetReceiveState();
  ResetBacklog();
  stream_broken_ = false;
  ++stream_epoch_;
  ResetWriteState();
  channel_ = std::move(channel);

  // A new stream starts every request from its first byte, in sequence
  // order.
  write_queue_.clear();
  over_limit_warned_ = false;
  std::vector<Completion> displaced;
  const bool connected = channel_ && channel_->IsConnected();
  const base::TimeTicks now = Now();
  for (PendingRequest* request : PendingInSendOrder()) {
    request->queued = false;
    request->sent_bytes = 0;
    if (connected) {
      auto newest = newest_sequence_.find(request->command);
      if (newest != newest_sequence_.end() && newest->second != request->sequence) {
        NEROVA_LOG(kLogWarn,
                   "interupt by another newer request with the same command|command:%s|current_sequence:%u|"
                   "newest_sequence:%u",
                   request->command.c_str(), request->sequence, newest->second);
        displaced.push_back({Take(pending_.find(request->sequence)), kErrInterrupted,
                             "interupt by another newer request with the same command"});
        continue;
      }
      request->last_sent_time = now;
    }
    QueueForWrite(request);
  }
  if (channel_) channel_->SetDelegate(this);
  for (Completion& completion : displaced) Complete(std::move(completion));
  if (channel_) channel_->TryWrite();
}

void PacketProcessor::CloseChannel() {
  if (!channel_ || !channel_->IsConnected()) return;
  channel_->SetDelegate(nullptr);
  channel_->Close();
  ++stream_epoch_;
  ResetBacklog();
  ResetWriteState();
  over_limit_warned_ = false;
}

void PacketProcessor::NotifyTicketChange() {
  InterruptForTicket("send packet interupt because of relogin, login ticket has changed",
                     "send packet interrupt because of relogin, login ticket has changed");
}

void PacketProcessor::NotifyTicketCleared() {
  InterruptForTicket("send packet interrupt because the login ticket is cleared",
                     "send packet interrupt because the login ticket is cleared");
}

void PacketProcessor::InterruptForTicket(const char* log_text, const char* message) {
  std::vector<Completion> interrupted;
  for (PendingRequest* request : PendingInSendOrder()) {
    std::string command = request->command;
    CommonUtil::ToLower(&command);
    if (command == "os.hello" || command == "velrun64.trans_emp" || command == "velrun64.trans_emp_reg_online" ||
        command == "velrun64.trans_emp_test") {
      continue;
    }
    NEROVA_LOG(kLogWarn, "%s|sequence:%u|command:%s", log_text, request->sequence, request->command.c_str());
    interrupted.push_back({Take(pending_.find(request->sequence)), kErrInterrupted, message});
  }
  for (Completion& completion : interrupted) Complete(std::move(completion));
}

void PacketProcessor::Clear() {
  if (channel_) {
    channel_->SetDelegate(nullptr);
    channel_->Close();
    channel_.reset();
  }
  ResetWriteState();
  write_queue_.clear();
  ResetReceiveState();
  ResetBacklog();
  stream_broken_ = false;
  ++stream_epoch_;
  timer_.Stop();
  timer_deadline_ = base::TimeTicks();
  deadlines_.clear();
  over_limit_warned_ = false;
  receive_spare_ = im::basic::NQCopyOnWriteBuffer();
  pack_spare_ = im::basic::NQCopyOnWriteBuffer();
  const std::vector<PendingRequest*> order = PendingInSendOrder();
  PendingMap pending;
  pending.swap(pending_);
  newest_sequence_.clear();
  for (PendingRequest* request : order) {
    NEROVA_LOG(kLogWarn, "send packet interupt because of uninit|sequence:%u|command:%s", request->sequence,
               request->command.c_str());
    Complete({std::move(pending[request->sequence]), kErrInterrupted, "send packet interupt because of uninit"});
  }
}

std::vector<PendingRequest*> PacketProcessor::PendingInSendOrder() const {
  std::vector<PendingRequest*> order;
  order.reserve(pending_.size());
  for (const auto& entry : pending_) order.push_back(entry.second.get());
  std::sort(order.begin(), order.end(), [](const PendingRequest* a, const PendingRequest* b) { return a->id < b->id; });
  return order;
}

scoped_refptr<net::IOBuffer> PacketProcessor::OnCanWrite(int* size) {
  if (!write_continuation_.empty()) {
    im::basic::NQCopyOnWriteBuffer body = std::move(write_continuation_);
    write_continuation_ = im::basic::NQCopyOnWriteBuffer();
    // The heads of the last buffer are written: their body goes next, and
    // the current segment already counts its bytes.
    if (in_flight_next_ < in_flight_.size() && in_flight_[in_flight_next_].remaining == body.size()) {
      *size = static_cast<int>(body.size());
      return base::MakeRefCounted<PacketIOBuffer>(std::move(body), 0);
    }
  }
  // A channel asks again only once the last buffer is written. Should it
  // drop a buffer with its stream, the requests it carried wait again at the
  // front and go on from where they stopped.
  for (size_t i = in_flight_.size(); i > in_flight_next_; --i) {
    auto it = pending_.find(in_flight_[i - 1].sequence);
    if (it == pending_.end() || it->second->id != in_flight_[i - 1].request_id || it->second->queued) continue;
    it->second->queued = true;
    write_queue_.push_front(it->second->sequence);
  }
  ResetWriteState();
  return NextWriteBuffer(size);
}

scoped_refptr<net::IOBuffer> PacketProcessor::NextWriteBuffer(int* size) {
  *size = 0;
  size_t total = 0;
  while (!write_queue_.empty() && total < kMaxWriteBatch) {
    auto it = pending_.find(write_queue_.front());
    PendingRequest* request = it == pending_.end() ? nullptr : it->second.get();
    if (request == nullptr || !request->queued || request->fully_sent()) {
      if (request != nullptr && request->queued && request->sequence == write_queue_.front()) request->queued = false;
      write_queue_.pop_front();
      continue;
    }
    const size_t remaining = request->packed_size() - static_cast<size_t>(request->sent_bytes);
    // A large request goes alone, without copy.
    if (total != 0 && total + remaining > kMaxWriteBatch) break;
    write_queue_.pop_front();
    request->queued = false;
    in_flight_.push_back({request->sequence, request->id, remaining});
    total += remaining;
  }
  if (in_flight_.empty()) return nullptr;
  *size = static_cast<int>(total);
  if (in_flight_.size() == 1) {
    // A request goes out of its own buffers: the heads, then a body kept
    // apart, which the channel gets as soon as it asks again.
    const PendingRequest* request = pending_.find(in_flight_[0].sequence)->second.get();
    const auto sent = static_cast<size_t>(request->sent_bytes);
    if (sent >= request->packed.size()) {
      return base::MakeRefCounted<PacketIOBuffer>(request->packed_tail, sent - request->packed.size());
    }
    if (!request->packed_tail.empty()) {
      write_continuation_ = request->packed_tail;
      *size = static_cast<int>(request->packed.size() - sent);
    }
    return base::MakeRefCounted<PacketIOBuffer>(request->packed, sent);
  }
  auto buffer = base::MakeRefCounted<net::IOBuffer>(static_cast<int>(total));
  char* out = buffer->data();
  for (const WriteSegment& segment : in_flight_) {
    const PendingRequest* request = pending_.find(segment.sequence)->second.get();
    request->CopyPacked(static_cast<size_t>(request->sent_bytes), segment.remaining, out);
    out += segment.remaining;
  }
  return buffer;
}

void PacketProcessor::OnWriteComplete(int bytes) {
  if (bytes <= 0) return;
  // Every byte is accounted for before any delegate call: a delegate that
  // sends (and so asks the channel for more) must find the state settled.
  struct Sent {
    size_t packed_size;
    int64_t cost_ms;
  };
  std::vector<Sent> sent;
  auto left = static_cast<size_t>(bytes);
  while (left > 0 && in_flight_next_ < in_flight_.size()) {
    WriteSegment& segment = in_flight_[in_flight_next_];
    const size_t written = std::min(left, segment.remaining);
    segment.remaining -= written;
    left -= written;
    const uint32_t sequence = segment.sequence;
    const uint64_t request_id = segment.request_id;
    if (segment.remaining == 0) ++in_flight_next_;
    auto it = pending_.find(sequence);
    // The request may be gone (answered, timed out, interrupted) while the
    // channel finishes its bytes; the stream stays whole either way.
    if (it == pending_.end() || it->second->id != request_id) continue;
    PendingRequest* request = it->second.get();
    request->sent_bytes += written;
    if (!request->fully_sent()) continue;
    const base::TimeTicks now = Now();
    request->last_sent_time = now;
    sent.push_back({request->packed_size(), (now - request->created_time).InMilliseconds()});
    // Nobody waits for the answer of a request without callback.
    if (!request->callback) Take(it);
  }
  if (in_flight_next_ == in_flight_.size()) ResetWriteState();
  if (delegate_ == nullptr) return;
  auto weak = weak_factory_.GetWeakPtr();
  for (const Sent& one : sent) {
    delegate_->OnPacketSent(one.packed_size, one.cost_ms);
    if (!weak || delegate_ == nullptr) return;
  }
}

void PacketProcessor::OnRead(const char* bytes, size_t length) {
  if (stream_broken_) return;
  const base::TimeTicks now = Now();
  if (receive_run_epoch_ != stream_epoch_ ||
      now - last_receive_time_ >= base::TimeDelta::FromSeconds(kPartialPacketStallSeconds)) {
    receive_run_epoch_ = stream_epoch_;
    receive_run_started_ = now;
    receive_run_bytes_ = 0;
  }
  receive_run_bytes_ += length;
  last_receive_time_ = now;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  if (drain_scheduled_) {
    // Earlier bytes still wait their turn (a read that was in flight when
    // the channel paused, or a channel without flow control): these follow
    // them.
    backlog_.insert(backlog_.end(), data, data + length);
    return;
  }
  packets_this_turn_ = 0;
  const size_t used = Consume(data, length);
  if (used == kStopReading || used == length) return;
  // The turn's share of packets is handled: the rest waits for a later turn,
  // and the channel reads nothing more until then.
  backlog_.assign(data + used, data + length);
  ScheduleDrain();
}

bool PacketProcessor::TurnSpent() const {
  return packets_this_turn_ >= kMaxPacketsPerTurn && base::ThreadTaskRunnerHandle::IsSet();
}

void PacketProcessor::ScheduleDrain() {
  drain_scheduled_ = true;
  if (channel_) channel_->PauseReading();
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&PacketProcessor::DrainBacklog, weak_factory_.GetWeakPtr(), stream_epoch_));
}

void PacketProcessor::DrainBacklog(uint64_t epoch) {
  // A drain of a stream that has ended; the new stream has its own state.
  if (epoch != stream_epoch_) return;
  drain_scheduled_ = false;
  if (stream_broken_) {
    ResetBacklog();
    return;
  }
  // Taken out while it is handled: a callback may end the stream, which
  // clears the member.
  std::vector<uint8_t> pending = std::move(backlog_);
  backlog_.clear();
  packets_this_turn_ = 0;
  const size_t used = Consume(pending.data(), pending.size());
  if (used == kStopReading) return;
  if (used < pending.size()) {
    backlog_.assign(pending.begin() + static_cast<std::ptrdiff_t>(used), pending.end());
    ScheduleDrain();
    return;
  }
  if (channel_) channel_->ResumeReading();
}

void PacketProcessor::ResetBacklog() {
  backlog_ = std::vector<uint8_t>();
  drain_scheduled_ = false;
}

size_t PacketProcessor::Consume(const uint8_t* data, size_t length) {
  auto weak = weak_factory_.GetWeakPtr();
  const uint64_t epoch = stream_epoch_;
  size_t used = 0;
  while (used < length) {
    if (receive_filled_ == 0) {
      // Whole packets are handled straight from the given bytes; only the
      // start of an incomplete one is kept.
      const size_t split = SplitPackets(data + used, length - used);
      if (split == kStopReading) return kStopReading;
      used += split;
      if (used == length || TurnSpent()) return used;
    }
    if (receive_filled_ < 4) {
      const size_t take = std::min(4 - receive_filled_, length - used);
      std::memcpy(receive_length_field_.data() + receive_filled_, data + used, take);
      receive_filled_ += take;
      used += take;
      if (receive_filled_ < 4) return used;
      const uint32_t packet_length = SsoWireReader::PeekU32(receive_length_field_.data());
      if (packet_length > kMaxReceiveSize || packet_length < 4) {
        BreakStream();
        return kStopReading;
      }
      // Allocated once at the packet's size: growing step by step would copy
      // a large answer into fresh memory several times.
      if (receive_spare_.IsSoleOwner() && receive_spare_.capacity() >= packet_length &&
          receive_spare_.capacity() / 2 <= packet_length) {
        receive_packet_ = std::move(receive_spare_);
        receive_packet_.SetSize(packet_length);
      } else {
        receive_packet_ = im::basic::NQCopyOnWriteBuffer(packet_length);
      }
      std::memcpy(receive_packet_.data(), receive_length_field_.data(), 4);
      partial_packet_progress_ = Now();
      StartPartialPacketTimer(base::TimeDelta::FromSeconds(kPartialPacketStallSeconds));
    }
    const size_t take = std::min(receive_packet_.size() - receive_filled_, length - used);
    // Bytes read in place (GetReadBuffer) are already where they belong.
    uint8_t* at = receive_packet_.data() + receive_filled_;
    if (data + used != at) std::memcpy(at, data + used, take);
    receive_filled_ += take;
    used += take;
    if (receive_filled_ < receive_packet_.size()) {
      if (take != 0) partial_packet_progress_ = Now();
      return used;
    }
    // The packet leaves the member while it is handled, since a callback
    // may set a new channel, which resets the receive state.
    im::basic::NQCopyOnWriteBuffer packet = std::move(receive_packet_);
    ResetReceiveState();
    if (!HandlePacket(packet.cdata(), packet.size(), &packet)) return kStopReading;
    if (!weak || stream_epoch_ != epoch) return kStopReading;
    KeepSpare(std::move(packet), &receive_spare_);
    if (TurnSpent()) return used;
  }
  return used;
}

scoped_refptr<net::IOBuffer> PacketProcessor::GetReadBuffer(int* size) {
  // The rest of a large packet is read straight into its buffer; short
  // reads go through the channel's buffer, which may hold several packets.
  // Bytes that wait in the backlog come first, so nothing is read in place
  // meanwhile.
  if (stream_broken_ || drain_scheduled_ || receive_filled_ < 4) return nullptr;
  const size_t missing = receive_packet_.size() - receive_filled_;
  if (missing < kReadInPlaceSize) return nullptr;
  *size = static_cast<int>(missing);
  return base::MakeRefCounted<PacketIOBuffer>(receive_packet_, receive_filled_);
}

void PacketProcessor::KeepSpare(im::basic::NQCopyOnWriteBuffer buffer, im::basic::NQCopyOnWriteBuffer* spare) {
  // Whether anybody else still holds it is asked when it is reused.
  if (buffer.capacity() >= kReadInPlaceSize) *spare = std::move(buffer);
}

void PacketProcessor::ResetReceiveState() {
  receive_packet_ = im::basic::NQCopyOnWriteBuffer();
  receive_filled_ = 0;
  partial_packet_timer_.Stop();
}

void PacketProcessor::StartPartialPacketTimer(base::TimeDelta delay) {
  partial_packet_timer_.Start(
      FROM_HERE, delay,
      base::BindOnce(&PacketProcessor::OnPartialPacketTimeout, weak_factory_.GetWeakPtr(), stream_epoch_));
}

void PacketProcessor::OnPartialPacketTimeout(uint64_t epoch) {
  if (epoch != stream_epoch_ || stream_broken_ || receive_filled_ < 4) return;
  const base::TimeDelta stall = base::TimeDelta::FromSeconds(kPartialPacketStallSeconds);
  const base::TimeDelta quiet = Now() - partial_packet_progress_;
  if (quiet < stall) return StartPartialPacketTimer(stall - quiet);
  NEROVA_LOG_LIMITED(kLogError, "receiver packet|packet stalled|length:%zu|received:%zu",
                     receive_packet_.size(), receive_filled_);
  BreakStream();
}

size_t PacketProcessor::SplitPackets(const uint8_t* data, size_t size) {
  size_t position = 0;
  while (size - position >= 4) {
    const uint32_t packet_length = SsoWireReader::PeekU32(data + position);
    // A length that cannot cover its own field would never advance.
    if (packet_length > kMaxReceiveSize || packet_length < 4) {
      BreakStream();
      return kStopReading;
    }
    if (packet_length > size - position || TurnSpent()) break;
    if (!HandlePacket(data + position, packet_length)) return kStopReading;
    position += packet_length;
  }
  return position;
}

void PacketProcessor::BreakStream() {
  NEROVA_LOG_LIMITED(kLogError, "receiver packet|error code:%d|error msg:%s", kErrPacketTooLarge,
                     kReceiveSizeOutOfLimit);
  // The framing is lost: nothing more of this stream can be read.
  stream_broken_ = true;
  ResetReceiveState();
  OnChannelError(kErrPacketTooLarge, kReceiveSizeOutOfLimit);
}

bool PacketProcessor::HandlePacket(const uint8_t* data, size_t size, const im::basic::NQCopyOnWriteBuffer* owner) {
  auto weak = weak_factory_.GetWeakPtr();
  const uint64_t epoch = stream_epoch_;
  auto still_reading = [&] { return weak && stream_epoch_ == epoch; };
  ++packets_this_turn_;

  SsoPacket packet(size < kMinFullPacketSize);
  if (!(owner != nullptr ? packet.UnpackBuffer(*owner) : packet.UnpackBytes(data, size))) {
    NEROVA_LOG_LIMITED(kLogError, "receiver packet|decode packet failed");
    // An answer that deciphered but whose body did not inflate fails its
    // request now rather than at its time-out.
    if (packet.last_unpack_error() == SsoPacket::UnpackError::kInflateFailed) {
      auto it = pending_.find(packet.GetSequence());
      if (it != pending_.end()) {
        Complete({Take(it), kErrPacketCodec, "sso packet decode failed"});
        return still_reading();
      }
    }
    // An unread request is sent again at its time-out; an unread push is
    // gone unless somebody fetches what it carried.
    if (pending_.find(packet.GetSequence()) == pending_.end()) {
      if (delegate_) delegate_->OnUndecodablePacket();
      return still_reading();
    }
    return true;
  }
  const std::string session_cookie = packet.GetSessionCookie();
  if (!session_cookie.empty()) SystemConfig::GetInstance()->SetSessionCookie(session_cookie);
  const int32_t code = packet.GetErrorCode();
  const uint32_t sequence = packet.GetSequence();
  if (DetailedLogs()) {
    NEROVA_LOG(kLogTest,
               "receive packet|packet_size:%zu|sequence:%u|command:%s|error code:%d|error message:%s|"
               "pb buffer size:%zu",
               size, sequence, packet.GetCommand().c_str(), code, packet.GetErrorMessage().c_str(),
               packet.GetBody().size());
  }

  auto it = pending_.find(sequence);
  if (it != pending_.end()) {
    RequestPtr request = Take(it);
    if (delegate_) delegate_->OnPacketResponse(size, (Now() - request->last_sent_time).InMilliseconds());
    if (request->callback) std::move(request->callback).Run(code, packet.GetErrorMessage(), packet.GetBody());
    if (!still_reading()) return false;
    KeepSpare(std::move(request->packed), &pack_spare_);
  } else if (code == 0) {
    // Only a packet of this account's session can be a push: one sent in
    // the clear or under the fixed key could come from anyone on the path.
    if (!packet.IsFromCurrentSession()) {
      NEROVA_LOG_LIMITED(kLogWarn,
                         "receiver packet|drop push outside the session|sequence:%u|command:%s|encrypt type:%s",
                         sequence, packet.GetCommand().c_str(),
                         PacketEncryptTypeToString(packet.GetEncryptType()).c_str());
      return true;
    }
    if (delegate_) delegate_->OnRecvPush(size, packet.GetCommand(), sequence, packet.GetBody());
    return still_reading();
  } else {
    NEROVA_LOG_LIMITED(kLogWarn, "receiver packet|sequence:%u|command:%s|error code:%d|error message:%s", sequence,
                       packet.GetCommand().c_str(), code, packet.GetErrorMessage().c_str());
  }
  if (code == -10004 || code == -10003 || code == -10001) {
    if (delegate_) delegate_->NotifyUserSigExpired();
  } else if (code == -10114) {
    if (delegate_) delegate_->OnServerOverload(ChannelAddress());
  }
  return still_reading();
}

void PacketProcessor::OnChannelError(int32_t code, const std::string& message) {
  over_limit_warned_ = false;
  if (delegate_) delegate_->OnPacketSendError(ChannelAddress(), code, message);
}

void PacketProcessor::QueueForWrite(PendingRequest* request) {
  if (request->queued) return;
  request->queued = true;
  write_queue_.push_back(request->sequence);
}

void PacketProcessor::SetDeadline(PendingRequest* request, base::TimeTicks deadline) {
  if (!request->deadline.is_null()) deadlines_.erase({request->deadline, request->sequence});
  request->deadline = deadline;
  deadlines_.emplace(deadline, request->sequence);
  if (!in_timer_ && (!timer_.IsRunning() || deadline < timer_deadline_)) ArmTimer();
}

void PacketProcessor::SetAttemptDeadline(PendingRequest* request, base::TimeTicks deadline) {
  request->answer_wait_limit = deadline + base::TimeDelta::FromSeconds(kMaxAnswerWaitSeconds);
  request->answer_wait_logged = false;
  SetDeadline(request, deadline);
}

PacketProcessor::RequestPtr PacketProcessor::Take(PendingMap::iterator it) {
  RequestPtr request = std::move(it->second);
  pending_.erase(it);
  if (!request->deadline.is_null()) deadlines_.erase({request->deadline, request->sequence});
  request->queued = false;
  return request;
}

void PacketProcessor::Complete(Completion completion) {
  if (completion.request->callback) {
    std::move(completion.request->callback)
        .Run(completion.code, completion.message, im::basic::NQCopyOnWriteBuffer());
  }
}

void PacketProcessor::ArmTimer() {
  if (deadlines_.empty()) return;
  const base::TimeTicks earliest = deadlines_.begin()->first;
  if (timer_.IsRunning() && timer_deadline_ <= earliest) return;
  timer_deadline_ = earliest;
  timer_.Start(FROM_HERE, earliest - Now(), base::BindOnce(&PacketProcessor::OnTimer, weak_factory_.GetWeakPtr()));
}

void PacketProcessor::OnTimer() {
  timer_deadline_ = base::TimeTicks();
  auto weak = weak_factory_.GetWeakPtr();
  in_timer_ = true;
  while (!deadlines_.empty() && deadlines_.begin()->first <= Now()) {
    const uint32_t sequence = deadlines_.begin()->second;
    OnSendTimeout(sequence);
    if (!weak) return;
  }
  in_timer_ = false;
  ArmTimer();
}

void PacketProcessor::OnSendTimeout(uint32_t sequence) {
  auto it = pending_.find(sequence);
  if (it == pending_.end()) {
    // Not reached (Take removes the index entry); keeps the loop finite.
    deadlines_.erase(deadlines_.begin());
    return;
  }
  PendingRequest* request = it->second.get();
  if (DeferWhileAnswerArrives(request, Now())) return;
  ++request->retry_count;
  SystemConfig* config = SystemConfig::GetInstance();
  const bool connected = channel_ && channel_->IsConnected();
  NEROVA_LOG(kLogWarn,
             "send packet timeout|system network status:%s|is channel connected:%s|seq:%u|command:%s|total "
             "size:%zu|has sent:%zu|retry count:%u|max retry count:%u",
             NetworkStatusToString(config->GetNetworkStatus()).c_str(), connected ? "true" : "false", sequence,
             request->command.c_str(), request->packed_size(), static_cast<size_t>(request->sent_bytes),
             request->retry_count, request->max_retry_count);
  const std::string command = request->command;
  const bool fully_written = request->fully_sent();
  const bool retry = request->retry_count < request->max_retry_count;

  // The request's fate is settled before any call out, so a delegate that
  // calls back in finds the table consistent.
  std::optional<Completion> failed;
  if (retry) {
    // Another attempt. A request whose bytes are partly on the stream goes
    // on from where it stopped (restarting it would break the framing); one
    // fully written goes out again whole, behind the requests waiting.
    const base::TimeTicks now = Now();
    request->last_sent_time = now;
    SetAttemptDeadline(request, now + request->timeout);
    if (fully_written) request->sent_bytes = 0;
    QueueForWrite(request);
  } else {
    const bool network_connected = config->GetNetworkStatus() == kNetworkConnected;
    int32_t code = 0;
    const char* message = nullptr;
    if (request->sent_bytes == 0) {
      code = network_connected ? 9519 : 9523;
      message =
          "The request packets timed out while waiting to be sent. Please run the Nerova in different network "
          "environments to check whether this issue is caused by the current network environment.";
    } else if (!fully_written) {
      code = network_connected ? 9521 : 9525;
      message =
          "The remaining data of the request packet timed out while waiting to be sent. Please run the Nerova in "
          "different network environments to check whether this issue is caused by the current network "
          "environment.";
    } else {
      code = network_connected ? 9520 : 9524;
      message =
          "The request packets timed out while waiting for ack. Please run the Nerova in different network "
          "environments to check whether this issue is caused by the current network environment.";
    }
    failed = Completion{Take(it), code, message};
  }

  auto weak = weak_factory_.GetWeakPtr();
  if (connected && fully_written && delegate_ &&
      (command == "velrun64.trans_emp_reg_online" || (command == "im_open_status.stat_reg" && !retry))) {
    delegate_->OnSsoIsland(ChannelAddress());
  }
  if (weak && delegate_) delegate_->OnPacketTimeout(command == kHelloCommand);
  if (failed) {
    Complete(std::move(*failed));
  } else if (weak && channel_) {
    channel_->TryWrite();
  }
}

bool PacketProcessor::ReadingPacket() const {
  return !stream_broken_ && (receive_filled_ > 0 || !backlog_.empty());
}

bool PacketProcessor::DeferWhileAnswerArrives(PendingRequest* request, base::TimeTicks now) {
  // A request not wholly written cannot be answered yet.
  if (!request->fully_sent() || !ReadingPacket()) return false;
  const base::TimeTicks quiet_from = last_receive_time_ + base::TimeDelta::FromSeconds(kPartialPacketStallSeconds);
  if (quiet_from <= now || request->answer_wait_limit <= now) return false;
  if (!PacketKeepsPace(now)) {
    NEROVA_LOG_LIMITED(kLogInfo,
                       "send packet timeout not deferred, the packet arriving is too slow|seq:%u|command:%s|"
                       "packet size:%zu|received:%zu|bytes in run:%llu|run for:%lldms",
                       request->sequence, request->command.c_str(), receive_packet_.size(), receive_filled_,
                       static_cast<unsigned long long>(receive_run_bytes_),
                       static_cast<long long>((now - receive_run_started_).InMilliseconds()));
    return false;
  }
  if (!request->answer_wait_logged) {
    request->answer_wait_logged = true;
    NEROVA_LOG_LIMITED(kLogInfo,
                       "send packet timeout deferred, a packet is arriving|seq:%u|command:%s|packet size:%zu|"
                       "received:%zu",
                       request->sequence, request->command.c_str(), receive_packet_.size(), receive_filled_);
  }
  SetDeadline(request, std::min(quiet_from, request->answer_wait_limit));
  return true;
}

bool PacketProcessor::PacketKeepsPace(base::TimeTicks now) const {
  // Bytes that wait for the next turn are here already.
  if (receive_filled_ == 0 || !backlog_.empty()) return true;
  // Until its length field is whole, the packet counts as the shortest
  // full packet: only the connection ping is answered by a lighter one.
  const size_t length = receive_filled_ >= 4 ? receive_packet_.size() : kMinFullPacketSize;
  // The stream's pace over its current run of bytes, taken over the stall
  // window at least, so that the first bytes of a run, just come, do not
  // pass for a fast link.
  const double seconds =
      std::max((now - receive_run_started_).InSecondsF(), static_cast<double>(kPartialPacketStallSeconds));
  const double bytes_per_second = static_cast<double>(receive_run_bytes_) / seconds;
  return static_cast<double>(length) <= bytes_per_second * static_cast<double>(kMaxAnswerWaitSeconds);
}

void PacketProcessor::ResetWriteState() {
  in_flight_.clear();
  in_flight_next_ = 0;
  write_continuation_ = im::basic::NQCopyOnWriteBuffer();
}
