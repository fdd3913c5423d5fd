// ConnectionMonitor: keeps the connection state of the long connection and
// decides when to reconnect and how long to cool down first. The long
// connection owns it, reports every connect result, request, response,
// time-out and push to it, and carries out its decisions (a reconnect or an
// "OS.Hello" ping) as its ConnectionMonitorDelegate.
//
// Cool-downs: reconnects for "packet send timeout" (2) and "socket close by
// peer" (4) that follow a connect result closely double the cool-down (1000,
// 2000, 4000, 8000 ms by default, "reconnect_cooldown_config" of the server
// configuration); a quiet spell halves it again. Other reasons reset it,
// except after a connect whose handshake the server broke: then every
// reconnect but one for a network change backs off the same way, so a
// server that answers every handshake with garbage, or closes every
// connection it takes, is not hammered.
//
// Logic thread only. Time comes from |clock| (the real monotonic clock unless
// a test passes its own); the reconnect timer and ping callbacks are bound by
// weak pointer, so nothing runs after the monitor is gone.
#ifndef NEROVA_CORE_NETWORK_CONNECTION_CONNECTION_MONITOR_H_
#define NEROVA_CORE_NETWORK_CONNECTION_CONNECTION_MONITOR_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/tick_clock.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"

class ConnectionMonitorDelegate;

class ConnectionMonitor {
 public:
  // Connection states (texts of NetworkStatusToString).
  static constexpr uint32_t kStateDisconnected = 0;
  static constexpr uint32_t kStateConnecting = 1;
  static constexpr uint32_t kStateConnected = 2;

  // Connect reasons (texts of ConnectReasonToString).
  static constexpr uint32_t kReasonFirstConnect = 0;
  static constexpr uint32_t kReasonNetworkChange = 1;
  static constexpr uint32_t kReasonPacketTimeout = 2;
  static constexpr uint32_t kReasonServerOverload = 3;
  static constexpr uint32_t kReasonSocketClosed = 4;
  static constexpr uint32_t kReasonSsoIsland = 5;
  static constexpr uint32_t kReasonNoConnection = 6;
  static constexpr uint32_t kReasonProxyChange = 7;
  static constexpr uint32_t kReasonLongSilence = 8;
  static constexpr uint32_t kReasonEnterForeground = 9;

  static constexpr uint64_t kDefaultCooldownMs = 1000;
  static constexpr uint64_t kDefaultMaxCooldownMs = 8000;
  // Time-outs in a row that force a reconnect.
  static constexpr uint32_t kMaxConsecutiveTimeouts = 3;
  // The silence limit is max(heartbeat interval, this) + kSilenceSlackMs.
  static constexpr int64_t kMinSilenceLimitMs = 59900;
  static constexpr int64_t kSilenceSlackMs = 100;
  // A foreground ping goes out at most once per this many microseconds.
  static constexpr int64_t kForegroundPingIntervalUs = 3000000;
  // Configured cool-downs are clamped to this, so every conversion to a
  // timer delay stays in range.
  static constexpr uint64_t kMaxConfigurableCooldownMs = 86400000;

  static constexpr const char kHelloCommand[] = "OS.Hello";
  static constexpr const char kHeartbeatCommand[] = "im_open_status.stat_hello";
  static constexpr const char kForegroundCommand[] = "im_open_status.stat_foreground";

  explicit ConnectionMonitor(const base::TickClock* clock = nullptr);
  ConnectionMonitor(const ConnectionMonitor&) = delete;
  ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;
  virtual ~ConnectionMonitor();

  // Stores |delegate| (not owned) and sets the state to connecting.
  void Start(ConnectionMonitorDelegate* delegate);
  // Drops the delegate, so no later reconnect or ping happens, and returns
  // every counter to its start value; state disconnected.
  void Stop();

  // A connect cycle ended; |handshake_failed| tells a failure whose server
  // took the connection and broke the handshake. A proxy change that came
  // while connecting forces an immediate reconnect now.
  void OnConnectResult(bool success, bool handshake_failed = false);
  uint32_t GetState() const { return state_; }

  void NotifyNetworkChange();
  void NotifyProxyInfoChange();
  void OnSocketError();
  void OnSsoIsland();
  void OnServerOverload();
  // A response arrived: the time-out run ends and the link is alive.
  void OnPacketResponse();
  // A server push arrived.
  void OnPacketReceived();
  void OnPacketSent() {}
  // A request timed out; the third in a row reconnects, an ordinary one
  // probes the link with a ping.
  void OnPacketTimeout(bool is_hello);
  // A request was queued: reconnects when disconnected, pings after a long
  // silence or when the app comes to the foreground.
  void NotifyPacketEnqueue(const std::string& command);

  // Reconnects for |reason| now, or after the remaining cool-down. Does
  // nothing while connecting; a reconnect already scheduled stays.
  void Reconnect(uint32_t reason, bool immediately);

  // For tests and logs.
  uint64_t cooldown_ms() const { return cooldown_ms_; }
  bool IsReconnectScheduled() const { return reconnect_timer_.IsRunning(); }
  uint32_t consecutive_timeouts() const { return consecutive_timeouts_; }

 private:
  // The cool-down to apply for |reason| (the value before this reconnect
  // adjusts it for the next one).
  uint64_t GetReconnectCooldown(uint32_t reason);
  void DoReconnect(uint32_t reason);
  void Ping(uint32_t reason);
  void OnPingResult(uint32_t reason, int32_t code, const std::string& message,
                    im::basic::NQCopyOnWriteBuffer body);
  int64_t GetSilenceLimitMs() const;
  // Milliseconds since the last connect result; the maximum when there was
  // none.
  int64_t MsSinceConnectResult() const;
  base::TimeTicks Now() const;

  const base::TickClock* const clock_;
  ConnectionMonitorDelegate* delegate_ = nullptr;
  uint32_t state_ = kStateConnecting;
  base::TimeTicks last_packet_time_;
  base::TimeTicks last_heartbeat_time_;
  base::TimeTicks last_foreground_ping_time_;
  uint32_t consecutive_timeouts_ = 0;
  base::TimeTicks last_connect_result_time_;
  uint64_t cooldown_ms_ = kDefaultCooldownMs;
  // The last connect result was a broken handshake.
  bool handshake_failed_ = false;
  base::OneShotTimer reconnect_timer_;
  bool pending_proxy_change_ = false;
  base::WeakPtrFactory<ConnectionMonitor> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_CONNECTION_MONITOR_H_
