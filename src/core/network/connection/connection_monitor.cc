/*
 * Watches the health of one connection and decides when to replace it. Network events, time-outs
 * and failed pings lead to Reconnect, which either waits out a cooldown on a timer or calls the
 * delegate through DoReconnect. The state then stays at connecting, where further requests are
 * dropped, until the owner reports the outcome to OnConnectResult. That call also starts the
 * period against which the next cooldown is measured.
 */
#include "core/network/connection/connection_monitor.h"

#include <algorithm>
#include <limits>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/network/connection/connection_monitor_delegate.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/default_tick_clock.h"
#include "platform/base/location.h"

namespace {

// Run-time fact: the heartbeat interval in seconds.
constexpr uint32_t kRuntimeHeartbeatInterval = 2001;

constexpr char kCooldownConfigKey[] = "reconnect_cooldown_config";

// Lets a configured value of another type, such as a string, leave the default in force.
bool IsNumber(const imjson::Value& value) {
  switch (value.GetType()) {
    case imjson::IntValue:
    case imjson::Int64Value:
    case imjson::UInt64Value:
    case imjson::FloatValue:
    case imjson::DoubleValue:
      return true;
    default:
      return false;
  }
}

// A configured millisecond count, kept within [0, the configurable cap].
uint64_t ClampedMs(const imjson::Value& value) {
  const uint64_t cap = ConnectionMonitor::kMaxConfigurableCooldownMs;
  // Large unsigned and floating values are compared with the cap before they are converted, since
  // casting a double outside the target range is undefined. A value of -5 gives 0.
  switch (value.GetType()) {
    case imjson::UInt64Value:
      return std::min<uint64_t>(value.ToUInt64(), cap);
    case imjson::FloatValue:
    case imjson::DoubleValue: {
      double ms = value.ToDouble();
      if (!(ms > 0)) return 0;  // negative or NaN
      return ms >= static_cast<double>(cap) ? cap : static_cast<uint64_t>(ms);
    }
    default: {
      long long ms = value.ToInt64();
      if (ms <= 0) return 0;
      return std::min<uint64_t>(static_cast<uint64_t>(ms), cap);
    }
  }
}

uint64_t SaturatedDouble(uint64_t value) {
  return value > std::numeric_limits<uint64_t>::max() / 2 ? std::numeric_limits<uint64_t>::max() : value * 2;
}

}  // namespace

ConnectionMonitor::ConnectionMonitor(const base::TickClock* clock)
    : clock_(clock != nullptr ? clock : base::DefaultTickClock::GetInstance()) {
  // Silence is counted from construction; a null time would make the first packet look long
  // overdue.
  last_packet_time_ = Now();
}

ConnectionMonitor::~ConnectionMonitor() = default;

base::TimeTicks ConnectionMonitor::Now() const { return clock_->NowTicks(); }

// Makes no connect call itself: it assumes that a connect is under way and that OnConnectResult
// will follow.
void ConnectionMonitor::Start(ConnectionMonitorDelegate* delegate) {
  delegate_ = delegate;
  state_ = kStateConnecting;
}

void ConnectionMonitor::Stop() {
  delegate_ = nullptr;
  state_ = kStateDisconnected;
  last_heartbeat_time_ = base::TimeTicks();
  last_foreground_ping_time_ = base::TimeTicks();
  consecutive_timeouts_ = 0;
  last_connect_result_time_ = base::TimeTicks();
  cooldown_ms_ = kDefaultCooldownMs;
  handshake_failed_ = false;
  reconnect_timer_.Stop();
  pending_proxy_change_ = false;
  // Ping results of the closed session must not reconnect a later one.
  weak_factory_.InvalidateWeakPtrs();
}

void ConnectionMonitor::OnConnectResult(bool success, bool handshake_failed) {
  consecutive_timeouts_ = 0;
  last_connect_result_time_ = Now();
  handshake_failed_ = !success && handshake_failed;
  last_heartbeat_time_ = base::TimeTicks();
  last_foreground_ping_time_ = base::TimeTicks();
  // The state has to leave connecting before the postponed proxy change is handled, because
  // Reconnect returns at once in that state. The flag is cleared first so that the new cycle's
  // result does not start yet another.
  state_ = success ? kStateConnected : kStateDisconnected;
  if (pending_proxy_change_) {
    pending_proxy_change_ = false;
    Reconnect(kReasonProxyChange, true);
  }
}

void ConnectionMonitor::NotifyNetworkChange() { Reconnect(kReasonNetworkChange, false); }

void ConnectionMonitor::NotifyProxyInfoChange() {
  if (state_ == kStateConnecting) {
    // The cycle in flight uses the old proxy; redo it once it ends.
    pending_proxy_change_ = true;
    return;
  }
  Reconnect(kReasonProxyChange, true);
}

void ConnectionMonitor::OnSocketError() { Reconnect(kReasonSocketClosed, false); }
void ConnectionMonitor::OnSsoIsland() { Reconnect(kReasonSsoIsland, false); }
void ConnectionMonitor::OnServerOverload() { Reconnect(kReasonServerOverload, false); }

void ConnectionMonitor::OnPacketResponse() {
  consecutive_timeouts_ = 0;
  last_packet_time_ = Now();
}

// Leaves the time-out count alone, unlike OnPacketResponse, so packets reported here do not put
// off the reconnect after repeated time-outs.
void ConnectionMonitor::OnPacketReceived() { last_packet_time_ = Now(); }

void ConnectionMonitor::OnPacketTimeout(bool is_hello) {
  if (consecutive_timeouts_ < std::numeric_limits<uint32_t>::max()) ++consecutive_timeouts_;
  // The count is kept after this request, so if the reconnect is still cooling down, later
  // time-outs ask again. A response or a connect result resets it.
  if (consecutive_timeouts_ >= kMaxConsecutiveTimeouts) {
    Reconnect(kReasonPacketTimeout, false);
    return;
  }
  // A hello that times out does not send another, so probes do not chain.
  if (!is_hello && delegate_ != nullptr) {
    // Probe the link. The result is ignored, but the ping carries a
    // callback so that it stays pending until answered and its own time-out
    // counts.
    delegate_->SendHello(
        base::BindOnce([](int32_t, const std::string&, im::basic::NQCopyOnWriteBuffer) {}));
  }
}

int64_t ConnectionMonitor::GetSilenceLimitMs() const {
  uint64_t heartbeat_s = RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeHeartbeatInterval);
  // Seconds beyond this cannot be turned into milliseconds; they mean "never".
  constexpr uint64_t kMaxSeconds = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 1000 - 1;
  int64_t heartbeat_ms = static_cast<int64_t>(std::min(heartbeat_s, kMaxSeconds)) * 1000;
  return std::max(heartbeat_ms, kMinSilenceLimitMs) + kSilenceSlackMs;
}

void ConnectionMonitor::NotifyPacketEnqueue(const std::string& command) {
  if (state_ == kStateDisconnected) {
    Reconnect(kReasonNoConnection, false);
  } else if (state_ == kStateConnected && command != kHelloCommand) {
    base::TimeTicks now = Now();
    base::TimeDelta limit = base::TimeDelta::FromMilliseconds(GetSilenceLimitMs());
    bool silent = (now - last_packet_time_) > limit ||
                  (!last_heartbeat_time_.is_null() && (now - last_heartbeat_time_) > limit);
    if (silent) {
      NEROVA_LOG(kLogWarn,
                 "no packet sent or received for too long time|now:%lldus|previous_packet_ts:%lldus|"
                 "previous_heartbeat_ts:%lldus|comamnd:%s",
                 static_cast<long long>(now.since_origin().InMicroseconds()),
                 static_cast<long long>(last_packet_time_.since_origin().InMicroseconds()),
                 static_cast<long long>(last_heartbeat_time_.since_origin().InMicroseconds()), command.c_str());
      // Both times move forward before the ping, so packets queued right behind this one do not
      // each send their own.
      last_packet_time_ = now;
      last_heartbeat_time_ = now;
      Ping(kReasonLongSilence);
    } else if (command == kForegroundCommand) {
      if (last_foreground_ping_time_.is_null() ||
          (now - last_foreground_ping_time_).InMicroseconds() > kForegroundPingIntervalUs) {
        last_foreground_ping_time_ = now;
        Ping(kReasonEnterForeground);
      }
    }
  }
  // Recorded after the silence test; earlier, a late heartbeat would hide the very gap it should
  // be measured against.
  if (command == kHeartbeatCommand) last_heartbeat_time_ = Now();
}

void ConnectionMonitor::Ping(uint32_t reason) {
  if (delegate_ == nullptr) return;
  delegate_->SendHello(base::BindOnce(&ConnectionMonitor::OnPingResult, weak_factory_.GetWeakPtr(), reason));
}

void ConnectionMonitor::OnPingResult(uint32_t reason, int32_t code, const std::string& message,
                                     im::basic::NQCopyOnWriteBuffer /*body*/) {
  NEROVA_LOG(kLogInfo, "ping for network change|code:%d|errMsg:%s", code, message.c_str());
  if (code != 0) Reconnect(reason, false);
}

int64_t ConnectionMonitor::MsSinceConnectResult() const {
  // Before any connect result, the largest value makes every cooldown count as over.
  if (last_connect_result_time_.is_null()) return std::numeric_limits<int64_t>::max();
  return (Now() - last_connect_result_time_).InMilliseconds();
}

// Returns the present cooldown and adjusts the stored one for the next call, so calling it has a
// side effect. Take 4000 ms stored and limits that allow each step: 500 ms after a connect result
// it returns 4000 and stores 8000, while 10000 ms after it returns 4000 and stores 2000.
uint64_t ConnectionMonitor::GetReconnectCooldown(uint32_t reason) {
  // After a broken handshake the reconnect that a queued request or a ping
  // asks for would otherwise come every second, each with a full series of
  // connect cycles against the same server.
  const bool backs_off = reason == kReasonPacketTimeout || reason == kReasonSocketClosed ||
                         (handshake_failed_ && reason != kReasonNetworkChange);
  if (!backs_off) {
    cooldown_ms_ = kDefaultCooldownMs;
    return cooldown_ms_;
  }
  bool dynamic = true;
  uint64_t min_ms = kDefaultCooldownMs;
  uint64_t max_ms = kDefaultMaxCooldownMs;
  imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue(kCooldownConfigKey);
  if (config.GetType() == imjson::ObjectValue) {
    const imjson::Value& enabled = config["dynamic_cooldown_time_enabled"];
    if (IsNumber(enabled)) dynamic = enabled.ToDouble() == 1;
    const imjson::Value& min_value = config["min_cooldown_time"];
    if (IsNumber(min_value)) min_ms = ClampedMs(min_value);
    const imjson::Value& max_value = config["max_cooldown_time"];
    if (IsNumber(max_value)) max_ms = ClampedMs(max_value);
  }
  if (!dynamic) {
    cooldown_ms_ = kDefaultCooldownMs;
    return cooldown_ms_;
  }
  const uint64_t current = cooldown_ms_;
  int64_t elapsed = MsSinceConnectResult();
  if (elapsed >= 0 && static_cast<uint64_t>(elapsed) <= current) {
    // One waiting period counts as one step: further triggers while the timer runs must not double
    // the value again.
    if (reconnect_timer_.IsRunning()) return current;
    cooldown_ms_ = std::min(SaturatedDouble(current), max_ms);
  } else {
    cooldown_ms_ = std::max(current / 2, min_ms);
  }
  return current;
}

void ConnectionMonitor::Reconnect(uint32_t reason, bool immediately) {
  if (state_ == kStateConnecting) return;
  const std::string reason_text = ConnectReasonToString(static_cast<int>(reason));
  if (immediately) {
    NEROVA_LOG(kLogInfo, "reconnect immediately|reason:%s", reason_text.c_str());
    DoReconnect(reason);
    return;
  }
  uint64_t cooldown = std::min(GetReconnectCooldown(reason), kMaxConfigurableCooldownMs);
  int64_t elapsed = MsSinceConnectResult();
  if (elapsed >= 0 && static_cast<uint64_t>(elapsed) <= cooldown) {
    // The reconnect already scheduled keeps its time and its reason.
    if (reconnect_timer_.IsRunning()) return;
    // With a cooldown of 4000 ms and 500 ms elapsed, the timer is set to 3500 ms.
    int64_t remaining = static_cast<int64_t>(cooldown) - elapsed;
    NEROVA_LOG(kLogInfo, "cooling down, reconnect after %lldms|reason:%s", static_cast<long long>(remaining),
               reason_text.c_str());
    reconnect_timer_.Start(FROM_HERE, base::TimeDelta::FromMilliseconds(remaining),
                           base::BindOnce(&ConnectionMonitor::DoReconnect, weak_factory_.GetWeakPtr(), reason));
    return;
  }
  NEROVA_LOG(kLogInfo, "reconnect immediately|reason:%s", reason_text.c_str());
  DoReconnect(reason);
}

void ConnectionMonitor::DoReconnect(uint32_t reason) {
  // A direct reconnect cancels the scheduled one, which would otherwise fire later and replace the
  // fresh connection.
  reconnect_timer_.Stop();
  if (delegate_ == nullptr || state_ == kStateConnecting) return;
  // Set before the delegate is called, so that events raised during the call are dropped and a
  // result reported from within it is not overwritten.
  state_ = kStateConnecting;
  delegate_->Reconnect(reason);
}
