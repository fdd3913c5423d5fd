/*
 * Keeps a map from command to the time its freeze ends, measured on a monotonic clock so that
 * wall-clock changes cannot lengthen or shorten it. Receive writes entries from server pushes, and
 * Check reads them and discards the one it finds expired.
 */
#include "core/network/connection/command_frozen_checker.h"

#include <algorithm>

#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/network/address/overload_push_codec.h"
#include "platform/base/default_tick_clock.h"

CommandFrozenChecker::CommandFrozenChecker(const base::TickClock* clock)
    : clock_(clock != nullptr ? clock : base::DefaultTickClock::GetInstance()) {}

CommandFrozenChecker::~CommandFrozenChecker() = default;

void CommandFrozenChecker::Receive(const im::basic::NQCopyOnWriteBuffer& body) {
  std::string command;
  int32_t seconds = 0;
  int32_t code = 0;
  std::string message;
  if (!OverloadPushCodec::Decode(body, &command, &seconds, &code, &message)) {
    NEROVA_LOG_LIMITED(kLogError, "overload buffer decode failed");
    return;
  }
  NEROVA_LOG_LIMITED(kLogWarn, "overload command:%s|frozen_seconds:%ds|error_code:%d|error_message:%s", command.c_str(),
                     seconds, code, message.c_str());
  // A negative value becomes 0 and 5000 becomes 1800. Zero stores an entry that ends now, which
  // Check treats as expired, so such a push lifts an earlier freeze of the command.
  seconds = std::clamp(seconds, 0, kMaxFrozenSeconds);
  const base::TimeTicks now = clock_->NowTicks();
  // Sweeping comes before the size test so that expired entries do not use up places. At the
  // limit, a command already held can still be updated.
  RemoveExpired(now);
  if (frozen_.size() >= kMaxFrozenCommands && frozen_.count(command) == 0) {
    NEROVA_LOG_LIMITED(kLogError, "too many frozen commands, push ignored|command:%s|limit:%zu", command.c_str(),
                       kMaxFrozenCommands);
    return;
  }
  // TimeTicks addition saturates, so a far end can never wrap into the past.
  frozen_[command] = FrozenCommand(command, now + base::TimeDelta::FromSeconds(seconds), code, message);
}

bool CommandFrozenChecker::Check(const std::string& command, int32_t* error_code, std::string* error_message) {
  auto it = frozen_.find(command);
  if (it == frozen_.end()) return false;
  if (clock_->NowTicks() < it->second.frozen_until) {
    if (error_code != nullptr) *error_code = it->second.error_code;
    if (error_message != nullptr) *error_message = it->second.error_message;
    return true;
  }
  frozen_.erase(it);
  return false;
}

void CommandFrozenChecker::RemoveExpired(base::TimeTicks now) {
  for (auto it = frozen_.begin(); it != frozen_.end();) {
    if (now < it->second.frozen_until) {
      ++it;
    } else {
      it = frozen_.erase(it);
    }
  }
}
