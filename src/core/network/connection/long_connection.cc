/*
 * Routes requests, connect results and pushes between the parts that the connection owns. A
 * connect starts in Open or Reconnect, goes to the switcher and comes back through
 * OnConnectComplete, which tells the monitor first and then hands the channel to the packet
 * processor. A request passes the frequency limit and the freeze check before the processor takes
 * it, and the processor's events feed the monitor. Callbacks may close the connection or send
 * again from inside, so open_ and connect_pending_ are updated before listeners run, and open_ is
 * read again before a channel search starts.
 */
#include "core/network/connection/long_connection.h"

#include <algorithm>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/model/server/server_address_list_text.h"
#include "core/network/address/ip_list_codec.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/quality/quality_detection.h"
#include "core/network/sso/sso_packet.h"
#include "core/network/switcher/channel_switcher.h"
#include "core/storage/config/system_config.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/default_tick_clock.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

constexpr int32_t kCodeInvalidParameter = 6017;
constexpr int32_t kCodeNotInitialized = 6013;
constexpr int32_t kCodeFrequencyLimit = 7008;
constexpr int32_t kCodeServerOverload = -10114;
constexpr int32_t kCodeSocketError = 9517;
constexpr int32_t kCodeRequestTimeout = 9520;
constexpr uint32_t kQualityTypeLongConnection = 2;

const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

// The first call constructs the object and nothing deletes it, so its destructor never closes the
// connection at exit; shutdown has to call Close.
LongConnection* LongConnection::GetInstance() {
  static LongConnection* const instance = new LongConnection();
  return instance;
}

// clock_ is declared before the monitor and the two guards and is therefore initialised first.
// They receive the resolved clock, never null; declaring clock_ after them would hand them an
// uninitialised pointer.
LongConnection::LongConnection(const base::TickClock* clock)
    : clock_(clock != nullptr ? clock : base::DefaultTickClock::GetInstance()),
      switcher_(std::make_unique<ChannelSwitcher>()),
      monitor_(clock_),
      processor_(std::make_unique<PacketProcessor>()),
      frozen_checker_(clock_),
      frequency_limiter_(clock_),
      quality_detection_(std::make_unique<QualityDetection>()) {}

LongConnection::~LongConnection() {
  if (open_) Close();
}

void LongConnection::Open() {
  if (open_) {
    NEROVA_LOG(kLogWarn, "allready open");
    return;
  }
  NEROVA_LOG(kLogInfo, "Open and then first connect");
  open_ = true;
  processor_->BindToCurrentThread();
  // Delegates are in place before the first channel search, so a result or event has somewhere to
  // go however early it comes.
  processor_->SetDelegate(this);
  switcher_->SetDelegate(this);
  monitor_.Start(this);
  quality_detection_->SetDelegate(this);
  // Set before the listeners run: if one of them triggers Reconnect from OnConnecting, that call
  // is skipped instead of starting a second search beside the one below.
  connect_pending_ = true;
  NotifyListeners([](LongConnectionListener* listener) { listener->OnConnecting(); });
  // A listener may have closed the connection from its callback.
  if (!open_) return;
  switcher_->ChooseBestChannel(ConnectionMonitor::kReasonFirstConnect, true);
}

void LongConnection::Close() {
  if (!open_) {
    NEROVA_LOG(kLogWarn, "Not Open");
    return;
  }
  // Cleared first: a callback run below that sends again is refused with
  // 6013 instead of queueing on a closing connection.
  open_ = false;
  connect_pending_ = false;
  // The delegates go before Cancel and Clear, so events raised while the parts shut down do not
  // come back into this object.
  processor_->SetDelegate(nullptr);
  switcher_->SetDelegate(nullptr);
  quality_detection_->SetDelegate(nullptr);
  quality_detection_->Stop();
  monitor_.Stop();
  switcher_->Cancel();
  processor_->Clear();
  // Listeners hear of the closing only after Clear, when the pending requests have already had
  // their callbacks.
  NotifyListeners([](LongConnectionListener* listener) { listener->OnConnectionClosed(); });
  NEROVA_LOG(kLogInfo, "Close");
}

void LongConnection::Send(std::unique_ptr<SsoPacket> packet, SsoResponseCallback callback) {
  // Takes |callback| by reference and moves it out when it runs, so each path through Send either
  // refuses or passes the callback to the processor, not both. A refusal runs the callback before
  // Send returns, so the caller must be ready for it inside its own call.
  auto refuse = [&callback](int32_t code, const std::string& message) {
    if (callback) std::move(callback).Run(code, message, NQCopyOnWriteBuffer());
  };
  if (packet == nullptr || packet->GetCommand().empty()) {
    NEROVA_LOG(kLogError, "command is empty");
    refuse(kCodeInvalidParameter, "command is empty");
    return;
  }
  if (!open_) {
    NEROVA_LOG(kLogError, "sdk not init");
    refuse(kCodeNotInitialized, "sdk not init");
    return;
  }
  const std::string command = packet->GetCommand();
  int32_t code = 0;
  std::string message;
  // Asked first, so a command that is both limited and frozen is answered with 7008 and the freeze
  // check is not reached.
  if (frequency_limiter_.IsLimited(command)) {
    code = kCodeFrequencyLimit;
    // Check returns true for a frozen command and fills in |code| and |message|; false lets the
    // request through. A freeze with code 0 and no text is refused as -10114 "server overload",
    // while one with code 0 and the text "busy" gives -10114 "busy".
    message = "frequency limit";
  } else if (!frozen_checker_.Check(command, &code, &message)) {
    processor_->Send(std::move(packet), std::move(callback));
    return;
  } else if (code == 0) {
    // A freeze pushed without an error code: the request is still refused,
    // and code 0 would tell the caller it was answered.
    code = kCodeServerOverload;
    if (message.empty()) message = "server overload";
  }
  NEROVA_LOG(kLogError, "command:%s|error_code:%d|error_message:%s", command.c_str(), code, message.c_str());
  refuse(code, message);
}

void LongConnection::AddListener(LongConnectionListener* listener) {
  if (listener == nullptr) return;
  // Listeners are held weakly and may die without being removed; dropping dead entries here keeps
  // the list from growing with them.
  PruneListeners();
  for (const auto& entry : listeners_) {
    if (entry.get() == listener) return;
  }
  listeners_.push_back(listener->GetListenerWeakPtr());
}

void LongConnection::RemoveListener(LongConnectionListener* listener) {
  // Only the entry goes; a walk in progress holds its own copy and skips
  // listeners that are no longer here.
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [listener](const base::WeakPtr<LongConnectionListener>& entry) {
                                    // Dead entries go in the same pass, so removing one listener
                                    // also prunes the list.
                                    return !entry || entry.get() == listener;
                                  }),
                   listeners_.end());
}

void LongConnection::PruneListeners() {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [](const base::WeakPtr<LongConnectionListener>& entry) { return !entry; }),
                   listeners_.end());
}

template <typename Fn>
void LongConnection::NotifyListeners(Fn fn) {
  // Walks a copy, because a callback may add or remove listeners and so invalidate iterators into
  // listeners_. With A, B and C present, if A removes B and adds D, then B is skipped, C is called
  // and D waits for the next event.
  const std::vector<base::WeakPtr<LongConnectionListener>> walk = listeners_;
  for (const auto& entry : walk) {
    LongConnectionListener* listener = entry.get();
    if (listener == nullptr) continue;
    // Compares pointers, so a listener that was removed and added again during the walk still
    // counts as present.
    bool still_listening = std::any_of(listeners_.begin(), listeners_.end(),
                                       [listener](const auto& current) { return current.get() == listener; });
    if (still_listening) fn(listener);
  }
}

bool LongConnection::IsConnected() const { return monitor_.GetState() == ConnectionMonitor::kStateConnected; }

void LongConnection::NotifyNetworkChange(uint32_t network_status) {
  // The monitor learns only that the network changed; the status value goes to the quality
  // detection alone.
  monitor_.NotifyNetworkChange();
  quality_detection_->NotifySystemNetworkChange(static_cast<int32_t>(network_status));
}

void LongConnection::NotifyProxyInfoChange() {
  monitor_.NotifyProxyInfoChange();
  quality_detection_->NotifyProxyInfoChange();
}

void LongConnection::NotifyTicketChange() { processor_->NotifyTicketChange(); }

void LongConnection::NotifyTicketCleared() { processor_->NotifyTicketCleared(); }

void LongConnection::SetQualityDetection(std::unique_ptr<QualityDetection> detection) {
  if (detection == nullptr) detection = std::make_unique<QualityDetection>();
  // The old detection is detached and stopped before the assignment destroys it, so a report it
  // might still make while stopping is not sent.
  quality_detection_->SetDelegate(nullptr);
  quality_detection_->Stop();
  quality_detection_ = std::move(detection);
  // While closed the new detection gets no delegate; Open installs it. A test that was running in
  // the old one is not carried over.
  quality_detection_->SetDelegate(open_ ? this : nullptr);
}

void LongConnection::OnConnectComplete(int32_t code, const std::string& message, ChannelPtr channel) {
  if (!open_) {
    // A result that outlived Close: nobody wants this channel.
    if (code == 0 && channel != nullptr) channel->Close();
    return;
  }
  // Cleared before the monitor hears the result, since OnConnectResult may call Reconnect at once,
  // for example after a proxy change during the connect. With the flag still set, that reconnect
  // would be skipped and lost.
  connect_pending_ = false;
  if (code == 0) {
    monitor_.OnConnectResult(true);
    processor_->SetChannel(std::move(channel));
    NotifyListeners([](LongConnectionListener* listener) { listener->OnConnectSuccess(); });
  } else {
    // A server that takes every connection and then drops or garbles the
    // handshake is retried with growing cool-downs, as for socket errors.
    const bool handshake_broken =
        code == Channel::kErrorBadHandshakeReply || (channel != nullptr && channel->HandshakeBroken());
    // |channel| may be null on failure. Then only kErrorBadHandshakeReply counts as a broken
    // handshake; with a channel, its HandshakeBroken can decide it for other codes too.
    monitor_.OnConnectResult(false, handshake_broken);
    processor_->CloseChannel();
    NotifyListeners([code, &message](LongConnectionListener* listener) { listener->OnConnectFailed(code, message); });
  }
}

void LongConnection::Reconnect(uint32_t reason) {
  if (!open_) return;
  if (connect_pending_) {
    // The cycle in flight already looks for a channel; a second one beside
    // it would race it and leave one channel orphaned.
    NEROVA_LOG(kLogWarn, "reconnect skipped, a connect is in progress|reason:%s",
               ConnectReasonToString(static_cast<int>(reason)).c_str());
    return;
  }
  connect_pending_ = true;
  NotifyListeners([](LongConnectionListener* listener) { listener->OnConnecting(); });
  // A listener that called Close has already cleared connect_pending_ and cancelled the switcher;
  // a search started now would run for a closed connection.
  if (!open_) return;
  switcher_->ChooseBestChannel(reason, true);
}

// Goes straight to the processor, past both guards of Send, so neither the frequency limit nor a
// frozen command can hold back the monitor's probe of the link.
void LongConnection::SendHello(SsoResponseCallback callback) { processor_->SendHello(std::move(callback)); }

void LongConnection::FreezeAddress(const net::IPAddress& address) {
  // An invalid address is ignored, so the callers can pass on what they were given without
  // checking it.
  if (address.IsValid()) switcher_->FrozenIPAddress(address);
}

void LongConnection::OnPacketSendError(const net::IPAddress& address, int32_t code, const std::string& /*message*/) {
  // Only 9517 freezes the address, while every send error is reported to the monitor. The freeze
  // comes first because the monitor may reconnect from within its call, and the switcher should
  // know of it by then.
  if (code == kCodeSocketError) FreezeAddress(address);
  monitor_.OnSocketError();
}

void LongConnection::OnPacketEnqueue(const std::string& command) { monitor_.NotifyPacketEnqueue(command); }

void LongConnection::OnPacketSent(size_t /*packed_size*/, int64_t /*cost_ms*/) { monitor_.OnPacketSent(); }

void LongConnection::OnPacketResponse(size_t /*packet_size*/, int64_t latency_ms) {
  monitor_.OnPacketResponse();
  // A negative latency is reported as 0; cast directly, -5 would become 18446744073709551611.
  EventReporter::Current()->ReportQualityEvent(kQualityTypeLongConnection, 0,
                                                latency_ms > 0 ? static_cast<uint64_t>(latency_ms) : 0);
}

void LongConnection::OnPacketTimeout(bool is_hello) {
  monitor_.OnPacketTimeout(is_hello);
  // A time-out has no latency to report, so 0 goes with code 9520, whereas a response reports code
  // 0 with its measured time.
  EventReporter::Current()->ReportQualityEvent(kQualityTypeLongConnection, kCodeRequestTimeout, 0);
}

void LongConnection::NotifyUserSigExpired() {
  NotifyListeners([](LongConnectionListener* listener) { listener->OnUserSigExpired(); });
}

void LongConnection::OnSsoIsland(const net::IPAddress& address) {
  // Frozen before the monitor is told, for the same reason as in OnPacketSendError.
  FreezeAddress(address);
  monitor_.OnSsoIsland();
}

void LongConnection::OnServerOverload(const net::IPAddress& address) {
  FreezeAddress(address);
  monitor_.OnServerOverload();
}

void LongConnection::OnRecvPush(size_t /*packet_size*/, const std::string& command, uint32_t sequence,
                                const NQCopyOnWriteBuffer& body) {
  // The four commands tested here are consumed by the transport and do not reach the listeners;
  // any other command goes to all of them.
  if (command == kRecommendIPListCommand) {
    OnRecvRecommandIPList(body);
  } else if (command == kOverloadPushCommand) {
    frozen_checker_.Receive(body);
  } else if (command == kHelloPushCommand) {
    OnRecvSSOPingRequest(body, sequence);
  } else if (command == kQualityTestRequestCommand) {
    quality_detection_->Start(body);
  } else {
    NotifyListeners([&command, &body](LongConnectionListener* listener) { listener->OnReceivePush(command, body); });
  }
  // Runs for every push, including those consumed above, since each one shows that the server
  // still reaches the client.
  monitor_.OnPacketReceived();
}

void LongConnection::OnUndecodablePacket() {
  NotifyListeners([](LongConnectionListener* listener) { listener->OnUndecodablePacket(); });
}

void LongConnection::OnRecvRecommandIPList(const NQCopyOnWriteBuffer& body) {
  uint32_t cached_seconds = 0;
  bool force_use = false;
  bool quic_enabled = false;
  uint32_t control_bits = 0;
  std::vector<im::ServerAddress> list =
      IPListCodec::Decode(body, &cached_seconds, &force_use, &quic_enabled, &control_bits);
  NEROVA_LOG(kLogInfo,
             "iplist from push:<%s>|cached_second:%u|force_use:%s|is_quic_channel_enabled:%s|"
             "dual_socket_control_bits:0x%X",
             CommonUtil::ServerAddressListToString(list).c_str(), cached_seconds, BoolText(force_use),
             BoolText(quic_enabled), control_bits);
  SystemConfig* config = SystemConfig::GetInstance();
  // The list is stored under the identifier of the network in use now. It is moved away here,
  // which is why the log line that prints it comes earlier.
  config->SetPushIPList(config->GetNetworkIdentifier(), std::move(list), force_use, cached_seconds);
  // Both settings are stored whatever the list holds, even when it is empty. No reconnect is
  // requested here.
  config->SetQuicChannelEnabled(quic_enabled);
  config->SetDualSocketControlBits(control_bits);
}

bool LongConnection::AllowHelloPushAnswer(uint32_t sequence) {
  // Duplicates are turned away before the window is touched, so a repeated sequence neither uses
  // up an answer nor opens a new window.
  if (std::find(answered_hello_push_sequences_.begin(), answered_hello_push_sequences_.end(), sequence) !=
      answered_hello_push_sequences_.end()) {
    return false;
  }
  const base::TimeTicks now = clock_->NowTicks();
  // The window is fixed and starts with the first new sequence after the previous one ran out. If
  // it starts at 0 ms and ten answers are used by 4000 ms, an eleventh push at 9999 ms is refused,
  // and one at 10000 ms opens a new window.
  if (hello_push_window_start_.is_null() ||
      now - hello_push_window_start_ >= base::TimeDelta::FromMilliseconds(kHelloPushWindowMs)) {
    hello_push_window_start_ = now;
    hello_push_answers_ = 0;
  }
  // A sequence refused here is not remembered, so the same push can still be answered in a later
  // window.
  if (hello_push_answers_ >= kMaxHelloPushAnswers) return false;
  ++hello_push_answers_;
  answered_hello_push_sequences_.push_back(sequence);
  // Keeps the last 16 answered sequences: the seventeenth answer drops the oldest. The size must
  // not fall below kMaxHelloPushAnswers, or answers of the current window would be forgotten.
  if (answered_hello_push_sequences_.size() > kRememberedHelloPushSequences) {
    answered_hello_push_sequences_.pop_front();
  }
  return true;
}

void LongConnection::OnRecvSSOPingRequest(const NQCopyOnWriteBuffer& body, uint32_t sequence) {
  NEROVA_LOG(kLogInfo, "command:SSO.HelloPush|seq:%u", sequence);
  if (!AllowHelloPushAnswer(sequence)) {
    // An echo of our own answer, or a flood: answering would let the server
    // keep the client busy without end.
    NEROVA_LOG_LIMITED(kLogWarn, "SSO.HelloPush not answered|seq:%u", sequence);
    return;
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kHelloPushCommand);
  packet->SetBody(body);
  // The answer carries the sequence of the push itself, which also lets AllowHelloPushAnswer
  // recognise it if the server sends it back.
  packet->SetSequence(sequence);
  // Passes the guards of Send like any request. The answer was counted beforehand, so a refusal
  // still uses up one of the window's answers.
  Send(std::move(packet), SsoResponseCallback());
}

void LongConnection::OnQualityDetectionReport(std::unique_ptr<NQCopyOnWriteBuffer> body) {
  // A null body means there is nothing to report, and no packet is sent.
  if (body != nullptr) SendQualityTestReport(*body);
}

void LongConnection::SendQualityTestReport(const NQCopyOnWriteBuffer& body) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kQualityTestReportCommand);
  packet->SetBody(body);
  // With an empty callback the outcome goes unheard: a report refused because the connection is
  // closed, limited or frozen is logged by Send and dropped without a retry.
  Send(std::move(packet), SsoResponseCallback());
}
