/*
 * Runs a channel over an asynchronous QUIC client. Connect makes a client and a ClientDelegate;
 * the delegate turns client callbacks into tasks on the channel's own task runner, where the
 * channel's callback and delegate are called. Bytes cross between the two sides in mutex-guarded
 * shared states: SendState going out, ReceiveState coming in. Both have limits: a full send queue
 * makes the channel wait for a write result, and a full receive queue pauses the client's reading
 * until the channel has drained it. One process-wide client context, made on first use, serves all
 * channels.
 */
#include "core/quic/channel/quic_channel.h"

#include <cstring>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/network/channel/channel_delegate.h"
#include "core/network/channel/channel_factory.h"
#include "core/quic/client/quic_client_delegate.h"
#include "core/quic/client/sarvek_live_async_quic_client_impl.h"
#include "core/quic/client/sarvek_live_net_client_context.h"
#include "core/storage/config/system_config.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"
#include "platform/net/net_errors.h"

namespace {

// Keys for the figures OnConnectEndTask stores; NotifyConnectResult reads the connect cost back
// for its log line.
constexpr uint32_t kRuntimeConnectCost = 1010;
constexpr uint32_t kRuntimeBindReported = 1012;
constexpr uint32_t kRuntimeWifiInterface = 1013;
constexpr uint32_t kRuntimeCellularInterface = 1014;
constexpr uint32_t kRuntimeWifiBindError = 1015;
constexpr uint32_t kRuntimeCellularBindError = 1016;
constexpr uint32_t kRuntimeBindMessage = 1017;
// Handed to the connect callback as it is, unlike net errors, which go through
// NetErrorToIMErrorCode first.
constexpr int32_t kConnectTimeoutCode = 9510;
// A receive of zero bytes is the peer's close; it is reported as this error,
// as over TCP.
constexpr int kPeerClosedError = net::ERR_SOCKS_CONNECTION_FAILED;
constexpr char kZeroReadText[] =
    "receive 0-length datagram because of disconnected by operator system or router or server";

std::mutex g_context_mutex;
quic::QuicClientConfig* g_config_base = nullptr;         // guarded by g_context_mutex
quic::SarvekLiveNetClientContext* g_context = nullptr;  // guarded by g_context_mutex; never freed

// Logs every severity at info level. Trailing newlines are cut ("abc\n\n" becomes "abc"), and a
// message of newlines alone is dropped but still reported as handled.
bool ForwardQuicLog(int /*severity*/, const char* file, int line, const std::string& text) {
  std::string message = text;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  if (message.empty()) return true;
  Logger::Log(kLogInfo, file, "", line, message);
  return true;
}

// Creates and starts the context under the lock, so that two threads asking at once get the same
// one. The log handler is set first, which lets it catch messages from the start-up too.
quic::SarvekLiveNetClientContext* GetContext() {
  std::lock_guard<std::mutex> lock(g_context_mutex);
  if (g_context == nullptr) {
    quic::SarvekLiveNetClientContext::SetLogMessageHandler(&ForwardQuicLog);
    const quic::QuicClientConfig base = g_config_base != nullptr ? *g_config_base : quic::QuicClientConfig();
    g_context = new quic::SarvekLiveNetClientContext(QuicChannel::MakeClientConfig(base));
    g_context->Start();
  }
  return g_context;
}

}  // namespace

// The client's side of the channel. It never calls through channel_ itself, only binds it into
// tasks, so a task that finds its channel gone does nothing. The shared states are touched only
// under their mutexes, and the two mutexes are never held together. Each connection gets its own
// ReceiveState, which the posted tasks also keep alive.
class QuicChannel::ClientDelegate : public quic::QuicClientDelegate {
 public:
  ClientDelegate(scoped_refptr<base::SingleThreadTaskRunner> task_runner, base::WeakPtr<QuicChannel> channel,
                 std::shared_ptr<SendState> send)
      : task_runner_(std::move(task_runner)), channel_(std::move(channel)), send_(std::move(send)) {}

  void OnBindNetwork(int wifi_result, int cellular_result) override {
    task_runner_->PostTask(FROM_HERE,
                           base::BindOnce(&QuicChannel::OnBindNetworkTask, channel_, wifi_result, cellular_result));
  }
  void OnConnectEnd(int result, uint64_t connection_id, uint32_t stream_id) override {
    task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicChannel::OnConnectEndTask, channel_, result, connection_id,
                                                     stream_id));
  }
  // The buffers queued are the delegate's, which it no longer changes: the
  // stream keeps them instead of copying their bytes.
  scoped_refptr<net::IOBuffer> GetSendBuffer(int* length) override {
    std::lock_guard<std::mutex> lock(send_->mutex);
    // The next buffer is taken only when none is out. Until OnWriteResult drops it, repeated calls
    // return the same buffer with whatever it has left.
    if (!send_->handed_out && !send_->queued.empty()) {
      send_->handed_out = std::move(send_->queued.front());
      send_->queued.pop_front();
      // Nothing has been consumed from the buffer yet, so this takes off exactly what TryWrite
      // added. The buffer handed out no longer counts towards the queue limit.
      send_->queued_bytes -= static_cast<size_t>(send_->handed_out->BytesRemaining());
    }
    if (!send_->handed_out) return nullptr;
    *length = send_->handed_out->BytesRemaining();
    return send_->handed_out;
  }
  // With nothing to send, neither output is written, so the caller must set them beforehand.
  void GetSendData(const char** data, int* length) override {
    scoped_refptr<net::IOBuffer> buffer = GetSendBuffer(length);
    if (buffer) *data = buffer->data();
  }
  void OnRecv(const char* data, int length) override {
    if (length <= 0) {
      // Bytes received earlier already have their task ahead of this one, so the channel's
      // delegate reads them before it hears of the close or error.
      task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicChannel::OnDataAvailableTask, channel_, length,
                                                       std::string()));
      return;
    }
    {
      std::lock_guard<std::mutex> lock(received_->mutex);
      received_->bytes.append(data, static_cast<size_t>(length));
      // A task already on its way takes these bytes too.
      if (received_->task_posted) return;
      // Set under the lock that guards the bytes: at most one receive task is pending, and it is
      // posted after unlocking.
      received_->task_posted = true;
    }
    PostReceivedTask();
  }
  // With nothing queued, a large read is taken whole: the queue's empty
  // buffer goes to the stream in its place.
  bool TakeRecv(std::string* bytes) override {
    {
      std::lock_guard<std::mutex> lock(received_->mutex);
      // False leaves the bytes with the caller. Swapping is allowed only into an empty queue,
      // otherwise earlier bytes would be lost and the order broken.
      if (!received_->bytes.empty() || bytes->size() > kMaxQueuedReceiveBytes) return false;
      received_->bytes.swap(*bytes);
      if (received_->task_posted) return true;
      received_->task_posted = true;
    }
    PostReceivedTask();
    return true;
  }
  bool CanTakeData() override {
    std::lock_guard<std::mutex> lock(received_->mutex);
    if (received_->bytes.size() < kMaxQueuedReceiveBytes) return true;
    // The size check and this flag share one lock with OnReceivedTask, which empties the queue and
    // reads the flag together. A pause therefore cannot slip in behind the drain and go unnoticed.
    received_->reading_paused = true;
    return false;
  }
  void OnWriteResult(int result) override {
    // Lives outside the locked scope, so if this is the last reference the buffer is freed after
    // the mutex is released.
    scoped_refptr<net::DrainableIOBuffer> written;
    {
      // The client is done with the bytes it was handed.
      std::lock_guard<std::mutex> lock(send_->mutex);
      written = std::move(send_->handed_out);
      // The channel hears of a write only when it waits for room in the
      // queue (or the write failed).
      if (result == 0) {
        // On success the flag is cleared before the task is posted, so one wait brings one
        // wake-up. If the queue is still full the flag stays set and a later result tries again.
        if (!send_->channel_waiting || send_->queued_bytes >= kMaxQueuedSendBytes) return;
        send_->channel_waiting = false;
      }
    }
    {
      std::lock_guard<std::mutex> lock(received_->mutex);
      // Shares the receive task instead of posting its own, so a burst of results and bytes costs
      // the channel one task.
      received_->write_results.push_back(result);
      if (received_->task_posted) return;
      received_->task_posted = true;
    }
    PostReceivedTask();
  }
  void OnStatistics(const std::map<std::string, std::string>& statistics) override {
    Logger::Log(kLogInfo, __FILE__, __func__, __LINE__, StatisticsText(statistics));
  }
  void OnClose(int reason, int source, uint64_t connection_id, uint32_t stream_id) override {
    task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicChannel::OnClosedTask, channel_, reason, source,
                                                     connection_id, stream_id));
  }

 private:
  void PostReceivedTask() {
    task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicChannel::OnReceivedTask, channel_, received_));
  }

  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const base::WeakPtr<QuicChannel> channel_;
  const std::shared_ptr<SendState> send_;
  const std::shared_ptr<ReceiveState> received_ = std::make_shared<ReceiveState>();
};

// Until this has run, the factory has no creator from here for QUIC channels.
void QuicChannel::Install() {
  ChannelFactory::GetInstance()->SetQuicChannelCreator(
      base::BindRepeating([](uint32_t channel_id) -> ChannelPtr { return QuicChannel::Create(channel_id); }));
}

// Takes only the host name, CA, and disk cache settings from the base. Timeouts and connection
// options are fixed here, so values set for them in the base have no effect.
quic::QuicClientConfig QuicChannel::MakeClientConfig(const quic::QuicClientConfig& base) {
  quic::QuicClientConfig config;
  config.idle_connection_timeout_seconds = kIdleTimeoutSeconds;
  config.max_time_before_crypto_handshake_seconds = kHandshakeTimeoutSeconds;
  config.connection_options.push_back(quic::kTLPR);
  config.server_host_name = base.server_host_name;
  config.trusted_ca_pem = base.trusted_ca_pem;
  config.store_server_configs_in_disk_cache = base.store_server_configs_in_disk_cache;
  config.disk_cache_directory = base.disk_cache_directory;
  return config;
}

// Works only before the first channel is created, because Create builds the context. Later calls
// are ignored; earlier ones replace the stored copy.
void QuicChannel::SetClientConfigBase(const quic::QuicClientConfig& base) {
  std::lock_guard<std::mutex> lock(g_context_mutex);
  if (g_context != nullptr) return;
  delete g_config_base;
  g_config_base = new quic::QuicClientConfig(base);
}

// Each group of network types has its own control bit, and type 1 has two, chosen by whether both
// interfaces are valid. With bits 0x0A (0x08 | 0x02), type 101 is on, type 1 is on only with both
// interfaces valid, and type 103, which needs 0x10, is off. Unlisted types are off.
bool QuicChannel::IsDualSocketEnabled(uint32_t bits, int32_t network_type, bool both_interfaces_valid) {
  switch (network_type) {
    case 200:
      return (bits & 0x01) != 0;
    case 1:
      return (bits & (both_interfaces_valid ? 0x02u : 0x04u)) != 0;
    case 2:
    case 101:
    case 102:
    case 104:
    case 107:
    case 111:
      return (bits & 0x08) != 0;
    case 98:
    case 99:
    case 103:
    case 106:
    case 108:
    case 109:
    case 110:
    case 112:
    case 114:
    case 115:
      return (bits & 0x10) != 0;
    case 113:
      return (bits & 0x20) != 0;
    case 120:
    case 121:
      return (bits & 0x40) != 0;
    default:
      return false;
  }
}

// A missing key gives an empty field, so the line keeps its layout. The pointers refer to strings
// inside the map and are used up before the call returns.
std::string QuicChannel::StatisticsText(const std::map<std::string, std::string>& statistics) {
  auto value = [&statistics](const char* key) -> const char* {
    auto it = statistics.find(key);
    return it == statistics.end() ? "" : it->second.c_str();
  };
  return FormatString(
      "start_time:%s|end_time:%s|conn_close_time:%s|conn_errcode:%s|conn_close_reason:%s|data_pending_nums:%s|"
      "host:%s|ip:%s|port:%s|quic_version:%s|total_ping_nums:%s|total_packets_nums:%s|total_lost_packets_nums:%s|"
      "public_rest_packet_nums:%s|lastest_update_rtt:%s|rtt_list_str:%s",
      value("start_time"), value("end_time"), value("conn_close_time"), value("conn_errcode"),
      value("conn_close_reason"), value("data_pending_nums"), value("host"), value("ip"), value("port"),
      value("quic_version"), value("total_ping_nums"), value("total_packets_nums"), value("total_lost_packets_nums"),
      value("public_rest_packet_nums"), value("lastest_update_rtt"), value("rtt_list_str"));
}

// Building the context here fixes the client configuration before the channel can connect.
std::shared_ptr<QuicChannel> QuicChannel::Create(uint32_t channel_id) {
  GetContext();
  return std::shared_ptr<QuicChannel>(new QuicChannel(channel_id));
}

// Must run on a thread that has a task runner: client events come back to that thread, and
// Connect, Close and TryWrite use members without a lock, so they belong there too.
QuicChannel::QuicChannel(uint32_t channel_id)
    : channel_id_(channel_id),
      task_runner_(base::ThreadTaskRunnerHandle::Get()),
      send_(std::make_shared<SendState>()) {}

QuicChannel::~QuicChannel() {
  if (client_ != nullptr) GetContext()->ReleaseAsyncClient(client_);
}

// Can be called again on the same channel: results and timing are reset, the previous client is
// released and a new one made. The reset comes before the client starts, so the new attempt's
// events meet fresh values.
void QuicChannel::Connect(const net::IPEndPoint& end_point, ConnectCallback callback) {
  SystemConfig* config = SystemConfig::GetInstance();
  wifi_interface_ = config->GetWifiNetworkInterface();
  cellular_interface_ = config->GetCellularNetworkInterface();
  const bool dual_socket =
      IsDualSocketEnabled(config->GetDualSocketControlBits(), config->GetNetworkType(),
                          wifi_interface_.IsValid() && cellular_interface_.IsValid());
  NEROVA_LOG(kLogInfo, "quic channel connect|channel id:%u|server address:%s|is_dual_socket_enabled:%s", channel_id_,
             end_point.ToString().c_str(), dual_socket ? "true" : "false");
  connected_ = false;
  bind_reported_ = false;
  wifi_bind_error_ = 0;
  cellular_bind_error_ = 0;
  connect_start_ms_ = GetSteadyClockMs();
  end_point_ = end_point;
  connect_callback_ = std::move(callback);
  // Bound weakly, so a timer firing after the channel is gone does nothing.
  connect_timer_.Start(FROM_HERE, base::Seconds(kConnectTimeoutSeconds),
                       base::BindOnce(&QuicChannel::OnConnectTimeout, weak_factory_.GetWeakPtr()));

  quic::SarvekLiveNetClientContext* context = GetContext();
  if (client_ != nullptr) context->ReleaseAsyncClient(client_);
  // Bytes queued for an earlier connection are lost with it, as a TCP
  // socket's unsent bytes are.
  send_ = std::make_shared<SendState>();
  // A write task still queued from the old connection now finds zero and reports no bytes for it.
  unreported_written_ = 0;
  // Gets the new SendState; the previous delegate keeps the old one and cannot take buffers meant
  // for this connection.
  client_delegate_ = std::make_shared<ClientDelegate>(task_runner_, weak_factory_.GetWeakPtr(), send_);
  client_ = context->CreateAsyncClient(client_delegate_, true);
  // Interface names; a handle alone names no interface on this platform.
  client_->SetNetworkBinding(dual_socket ? 1 : 0, wifi_interface_.network_interface_name, cellular_interface_.network_interface_name);
  client_->Connect(end_point.address().ToString(), end_point.port());
}

// Reports with connection and stream id 0. The callback is used up by this, so a connect end
// arriving later is logged but not reported a second time.
void QuicChannel::OnConnectTimeout() {
  NotifyConnectResult(kConnectTimeoutCode, "socket connect timeout", 0, 0);
}

// Drops what is queued but leaves the buffer already handed out, which the client may still be
// reading; OnWriteResult releases it.
void QuicChannel::Close() {
  if (client_ != nullptr) {
    NEROVA_LOG(kLogInfo, "channel close|channel id:%u", channel_id_);
    client_->CloseConn();
  }
  connect_timer_.Stop();
  // A closed channel is not connected, whatever its owner asks later.
  connected_ = false;
  unreported_written_ = 0;
  // Declared before the lock, so it is destroyed after it: the buffers are freed with the mutex
  // already released.
  std::deque<scoped_refptr<net::DrainableIOBuffer>> dropped;
  std::lock_guard<std::mutex> lock(send_->mutex);
  dropped.swap(send_->queued);
  send_->queued_bytes = 0;
  send_->channel_waiting = false;
}

// Moves one buffer from the delegate into the send queue. It is safe to call at any time on the
// channel's thread in the sense that it does nothing while an earlier write is unreported;
// OnWriteQueuedTask carries on from there.
void QuicChannel::TryWrite() {
  if (delegate_ == nullptr || client_ == nullptr || unreported_written_ > 0) return;
  {
    std::lock_guard<std::mutex> lock(send_->mutex);
    // Checked before a buffer is taken, so the queue can pass the limit by up to one buffer. The
    // waiting flag is what makes OnWriteResult wake the channel.
    if (send_->queued_bytes >= kMaxQueuedSendBytes) {
      send_->channel_waiting = true;
      return;
    }
    int size = 0;
    // Runs with the send mutex held, so the delegate must not call Close or TryWrite from inside
    // OnCanWrite; both may lock the same mutex.
    scoped_refptr<net::IOBuffer> buffer = delegate_->OnCanWrite(&size);
    if (!buffer || size <= 0) return;
    send_->queued.push_back(base::MakeRefCounted<net::DrainableIOBuffer>(std::move(buffer), size));
    send_->queued_bytes += static_cast<size_t>(size);
    unreported_written_ = size;
  }
  // Called after unlocking, because GetSendBuffer takes the same mutex when the client fetches the
  // data.
  client_->TriggerWrite();
  // The delegate hears of the write after this call, as from a socket.
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicChannel::OnWriteQueuedTask, weak_factory_.GetWeakPtr()));
}

void QuicChannel::OnWriteQueuedTask() {
  // Reset before the delegate is told, so that a TryWrite made from inside OnWriteComplete is not
  // turned away.
  const int written = std::exchange(unreported_written_, 0);
  if (delegate_ != nullptr && written > 0) {
    base::WeakPtr<QuicChannel> self = weak_factory_.GetWeakPtr();
    delegate_->OnWriteComplete(written);
    // The delegate may have destroyed the channel in that call; members must not be touched then.
    if (!self) return;
  }
  // Keeps the cycle going, one buffer per task, until the delegate has nothing to send or the
  // queue is full.
  TryWrite();
}

// Only stores the results; OnConnectEndTask and NotifyConnectResult add them to their reports when
// bind_reported_ is set.
void QuicChannel::OnBindNetworkTask(int wifi_result, int cellular_result) {
  bind_reported_ = true;
  wifi_bind_error_ = wifi_result;
  cellular_bind_error_ = cellular_result;
}

void QuicChannel::OnConnectEndTask(int result, uint64_t connection_id, uint32_t stream_id) {
  auto runtime = RuntimeInfoStore::GetInstance();
  runtime->SetNumber(kRuntimeConnectCost, GetSteadyClockElapsedMs(connect_start_ms_));
  if (bind_reported_) {
    runtime->SetNumber(kRuntimeBindReported, 1);
    runtime->SetString(kRuntimeWifiInterface, wifi_interface_.ToString());
    runtime->SetString(kRuntimeCellularInterface, cellular_interface_.ToString());
    // A negative error is stored as its 64-bit two's complement: -1 becomes 0xFFFFFFFFFFFFFFFF, so
    // a reader must cast it back to a signed type.
    runtime->SetNumber(kRuntimeWifiBindError, static_cast<uint64_t>(static_cast<int64_t>(wifi_bind_error_)));
    runtime->SetNumber(kRuntimeCellularBindError, static_cast<uint64_t>(static_cast<int64_t>(cellular_bind_error_)));
    runtime->SetString(kRuntimeBindMessage, FormatString("bind_wifi_error_message:%s|bind_xg_error_message:%s",
                                                         NetErrorToString(wifi_bind_error_).c_str(),
                                                         NetErrorToString(cellular_bind_error_).c_str()));
  }
  // Set before the callback runs, which may already ask whether the channel is connected.
  if (result == 0) connected_ = true;
  NotifyConnectResult(static_cast<int32_t>(NetErrorToIMErrorCode(result)), NetErrorToString(result), connection_id,
                      stream_id);
}

// Common end of a connect attempt, for success, failure and timeout. Stopping the timer first
// keeps a finished attempt from timing out as well.
void QuicChannel::NotifyConnectResult(int32_t code, const std::string& message, uint64_t connection_id,
                                      uint32_t stream_id) {
  connect_timer_.Stop();
  std::string bind_text;
  if (bind_reported_) {
    bind_text = FormatString("|bind_wifi_network:%s|bind_wifi_error_code:%d|bind_xg_network:%s|bind_xg_error_code:%d",
                             wifi_interface_.ToString().c_str(), wifi_bind_error_,
                             cellular_interface_.ToString().c_str(), cellular_bind_error_);
  }
  NEROVA_LOG(kLogInfo,
             "quic channel connect completed|channel id:%u|server address:%s:%hu|connect cost time:%lldms|"
             "connection_id:%llu|stream_id:%u%s|error_code:%d|error_message:%s",
             channel_id_, end_point_.address().ToString().c_str(), end_point_.port(),
             static_cast<long long>(RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeConnectCost)),
             static_cast<unsigned long long>(connection_id), stream_id, bind_text.c_str(), code, message.c_str());
  if (connect_callback_.is_null()) return;
  // The last step, since the callback may drop the channel.
  std::move(connect_callback_).Run(channel_id_, true, code, message);
}

void QuicChannel::OnWriteCompleteTask(int result) {
  if (result == net::ERR_IO_PENDING) return;
  if (result != 0) {
    NEROVA_LOG(kLogError, "Unexpected here");
    NotifyNetError(result);
    return;
  }
  // The client took bytes from a full queue: room for the waiting write.
  TryWrite();
}

// Drains everything the client side has gathered since the last task: write results first, then
// the bytes in one OnRead call. Everything is swapped out under the lock and handled after it, so
// the delegate's work never holds up the client's thread.
void QuicChannel::OnReceivedTask(const std::shared_ptr<ReceiveState>& received) {
  std::vector<int> write_results;
  std::string bytes;
  bool resume_reading = false;
  {
    std::lock_guard<std::mutex> lock(received->mutex);
    write_results.swap(received->write_results);
    // The queue's empty buffer stays (with the room it has) when there is
    // nothing to take: only a buffer handed over here comes back as spare.
    if (!received->bytes.empty()) {
      // The full buffer comes out and the spare takes its place, so the next bytes can go into
      // memory already allocated.
      bytes.swap(received->bytes);
      received->bytes.swap(received->spare);
    }
    // Cleared together with taking the bytes: data arriving from now on posts a new task and
    // cannot be stranded.
    received->task_posted = false;
    resume_reading = received->reading_paused;
    received->reading_paused = false;
  }
  // The queue is empty again: the client hands over what waits in its stream.
  if (resume_reading && client_ != nullptr) client_->ResumeReading();
  base::WeakPtr<QuicChannel> self = weak_factory_.GetWeakPtr();
  for (int result : write_results) {
    OnWriteCompleteTask(result);
    // The delegate may have closed and dropped the channel.
    if (!self) return;
  }
  if (bytes.empty()) return;
  if (delegate_ != nullptr) delegate_->OnRead(bytes.data(), bytes.size());
  // An unusually large buffer is freed instead of being kept for the life of the connection.
  if (bytes.capacity() > kMaxKeptReceiveBytes) return;
  bytes.clear();
  // The channel may be gone (its owner dropped it while reading); the
  // shared state is not.
  std::lock_guard<std::mutex> lock(received->mutex);
  // Keeps the larger of the two: a spare of 4096 bytes gives way to one of 16384. The smaller is
  // freed on return, after the lock.
  if (received->spare.capacity() < bytes.capacity()) received->spare.swap(bytes);
}

void QuicChannel::OnDataAvailableTask(int length, std::string bytes) {
  if (length > 0) {
    if (delegate_ != nullptr) delegate_->OnRead(bytes.data(), bytes.size());
    return;
  }
  // Zero is no error code, so the peer's close is mapped to one; a negative length already is a
  // net error and passes through.
  if (length == 0) {
    NEROVA_LOG(kLogError, "channel id:%u|%s", channel_id_, kZeroReadText);
    NotifyNetError(kPeerClosedError);
    return;
  }
  NotifyNetError(length);
}

void QuicChannel::NotifyNetError(int net_error) {
  NotifyReadWriteError(static_cast<int32_t>(NetErrorToIMErrorCode(net_error)), NetErrorToString(net_error));
}

// Logs and reports the event before telling the delegate, which may drop the channel in that call.
void QuicChannel::NotifyReadWriteError(int32_t code, const std::string& message) {
  const std::string line = FormatString(
      "Error occurred when reading or writing network data|channel id:%u|error code:%d|error msg:%s", channel_id_,
      code, message.c_str());
  Logger::Log(kLogError, __FILE__, __func__, __LINE__, line);
  EventReporter::Current()->ReportLogEvent(kLogError, line);
  if (delegate_ != nullptr) delegate_->OnChannelError(code, message);
}

void QuicChannel::OnClosedTask(int reason, int source, uint64_t connection_id, uint32_t stream_id) {
  NEROVA_LOG(kLogError, "quic connection closed|channel id:%u|close_reason:%d|source:%d|connection_id:%llu|stream_id:%u",
             channel_id_, reason, source, static_cast<unsigned long long>(connection_id), stream_id);
  // Cleared before the delegate is told, so it sees the channel as closed. The reason reaches it
  // unconverted, unlike the codes from NotifyNetError.
  connected_ = false;
  if (delegate_ != nullptr) delegate_->OnChannelError(reason, "quic connection closed");
}
