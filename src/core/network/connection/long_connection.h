// LongConnection: the process-wide front of the transport. The engine opens
// it at initialisation, sends every server command through Send, hears
// connection events and server pushes through LongConnectionListener, and
// closes it at shutdown.
//
// Behind the front it owns and wires together the channel switcher (where to
// connect), the connection monitor (when to reconnect), the packet processor
// (requests, responses, time-outs), the frozen-command checker and the
// command frequency limiter (the two guards in front of Send) and the quality
// detection; it is the delegate of four of them and handles the transport's
// own server pushes:
//  - "ConfigPushSvc.PushReq": the server's recommended address list;
//  - "OverLoadPush.notify2": freeze a command for a while;
//  - "SSO.HelloPush": answered with the same command, sequence and body (at
//    most kMaxHelloPushAnswers per kHelloPushWindowMs, never twice for one
//    sequence, so a server cannot drive an endless echo);
//  - "IMQualityTest.request": handed to the quality detection.
// Pushes reach it only as the packet processor admits them: deciphered with
// the session key of the current login, for the current user.
//
// Every SsoResponseCallback given to Send runs exactly once, on the logic
// thread: at once for a refused request, later from the packet processor, or
// with 7009 when the connection closes. Logic thread only; GetInstance's
// object lives for the whole process (tests may build their own).
#ifndef NEROVA_CORE_NETWORK_CONNECTION_LONG_CONNECTION_H_
#define NEROVA_CORE_NETWORK_CONNECTION_LONG_CONNECTION_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/channel/channel.h"
#include "core/network/connection/command_frequency_limiter.h"
#include "core/network/connection/command_frozen_checker.h"
#include "core/network/connection/connection_monitor.h"
#include "core/network/connection/connection_monitor_delegate.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/network/packet/packet_processor_delegate.h"
#include "core/network/quality/quality_detection_delegate.h"
#include "core/network/sso/sso_response_callback.h"
#include "core/network/switcher/channel_switcher_delegate.h"
#include "platform/base/tick_clock.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/ip_address.h"

class ChannelSwitcher;
class PacketProcessor;
class QualityDetection;
class SsoPacket;

class LongConnection : public ChannelSwitcherDelegate,
                       public PacketProcessorDelegate,
                       public ConnectionMonitorDelegate,
                       public QualityDetectionDelegate {
 public:
  static constexpr char kHelloPushCommand[] = "SSO.HelloPush";
  static constexpr char kRecommendIPListCommand[] = "ConfigPushSvc.PushReq";
  static constexpr char kOverloadPushCommand[] = "OverLoadPush.notify2";
  static constexpr char kQualityTestRequestCommand[] = "IMQualityTest.request";
  static constexpr char kQualityTestReportCommand[] = "IMQualityTest.report";
  // Bound on automatic "SSO.HelloPush" answers.
  static constexpr uint32_t kMaxHelloPushAnswers = 10;
  static constexpr int64_t kHelloPushWindowMs = 10000;
  static constexpr size_t kRememberedHelloPushSequences = 16;

  static LongConnection* GetInstance();

  // |clock| drives the monitor and the guards (null: the real clock).
  explicit LongConnection(const base::TickClock* clock = nullptr);
  LongConnection(const LongConnection&) = delete;
  LongConnection& operator=(const LongConnection&) = delete;
  // Closes first when open, so every pending callback runs.
  ~LongConnection() override;

  // Starts the first connect. A second Open logs "allready open" and does
  // nothing.
  void Open();
  // Cancels the connect in flight, fails every pending request with 7009 and
  // tells the listeners. Logs "Not Open" when closed.
  void Close();
  bool IsOpen() const { return open_; }

  // Sends |packet|. Refused at once, through |callback|, with 6017 (empty
  // command), 6013 (closed), 7008 (frequency limit) or a frozen command's
  // error (-10114 "server overload" when the push gave code 0); otherwise the packet processor answers later. |callback| may be
  // null.
  void Send(std::unique_ptr<SsoPacket> packet, SsoResponseCallback callback);

  // Adding a listener already present does nothing.
  void AddListener(LongConnectionListener* listener);
  void RemoveListener(LongConnectionListener* listener);

  // The monitor's state is connected.
  bool IsConnected() const;
  void NotifyNetworkChange(uint32_t network_status);
  void NotifyProxyInfoChange();
  // A new login ticket (after a ticket exchange): pending requests but the
  // ping and the exchange fail with 7009.
  void NotifyTicketChange();
  // The login ticket was cleared (the session ended): the same requests fail
  // with 7009 under a text that names the cleared ticket.
  void NotifyTicketCleared();

  // Replaces the quality detection (null: a new QualityDetection).
  void SetQualityDetection(std::unique_ptr<QualityDetection> detection);

  // ChannelSwitcherDelegate.
  void OnConnectComplete(int32_t code, const std::string& message, ChannelPtr channel) override;

  // ConnectionMonitorDelegate. Reconnect does nothing while a connect cycle
  // is still pending, so two cycles never run side by side.
  void Reconnect(uint32_t reason) override;
  void SendHello(SsoResponseCallback callback) override;

  // PacketProcessorDelegate.
  void OnPacketSendError(const net::IPAddress& address, int32_t code, const std::string& message) override;
  void OnPacketEnqueue(const std::string& command) override;
  void OnPacketSent(size_t packed_size, int64_t cost_ms) override;
  void OnPacketResponse(size_t packet_size, int64_t latency_ms) override;
  void OnPacketTimeout(bool is_hello) override;
  void NotifyUserSigExpired() override;
  void OnSsoIsland(const net::IPAddress& address) override;
  void OnServerOverload(const net::IPAddress& address) override;
  void OnUndecodablePacket() override;
  void OnRecvPush(size_t packet_size, const std::string& command, uint32_t sequence,
                  const im::basic::NQCopyOnWriteBuffer& body) override;

  // QualityDetectionDelegate: sends the report.
  void OnQualityDetectionReport(std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body) override;

  // For tests.
  ConnectionMonitor* monitor() { return &monitor_; }
  bool IsConnectPending() const { return connect_pending_; }

 private:
  void OnRecvRecommandIPList(const im::basic::NQCopyOnWriteBuffer& body);
  void OnRecvSSOPingRequest(const im::basic::NQCopyOnWriteBuffer& body, uint32_t sequence);
  void SendQualityTestReport(const im::basic::NQCopyOnWriteBuffer& body);
  void FreezeAddress(const net::IPAddress& address);
  // Whether one more "SSO.HelloPush" answer is allowed now (and counts it).
  bool AllowHelloPushAnswer(uint32_t sequence);

  // Calls |fn| on every listener present when the walk started and still
  // present and alive when its turn comes.
  template <typename Fn>
  void NotifyListeners(Fn fn);
  void PruneListeners();

  const base::TickClock* const clock_;
  bool open_ = false;
  // A connect cycle was started and its result has not come yet.
  bool connect_pending_ = false;
  std::vector<base::WeakPtr<LongConnectionListener>> listeners_;

  std::unique_ptr<ChannelSwitcher> switcher_;
  ConnectionMonitor monitor_;
  std::unique_ptr<PacketProcessor> processor_;
  CommandFrozenChecker frozen_checker_;
  CommandFrequencyLimiter frequency_limiter_;
  std::unique_ptr<QualityDetection> quality_detection_;

  // "SSO.HelloPush" answers in the current window, and the sequences
  // answered lately.
  base::TimeTicks hello_push_window_start_;
  uint32_t hello_push_answers_ = 0;
  std::deque<uint32_t> answered_hello_push_sequences_;

  base::WeakPtrFactory<LongConnection> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_LONG_CONNECTION_H_
