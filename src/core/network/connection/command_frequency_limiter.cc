#include "core/network/connection/command_frequency_limiter.h"

#include <limits>
#include <set>

#include "core/storage/config/system_config.h"
#include "platform/base/default_tick_clock.h"

namespace {

// Built once, on first use (thread-safe), and only read afterwards. Never
// destroyed: the process-wide engine's logic thread may still send while
// the process runs its exit-time destructors.
const std::set<std::string>& BuiltinLimitedCommands() {
  static const std::set<std::string>* const kCommands = new std::set<std::string>{
      "im_open_status.get_user_status",   "im_open_status.status_subscribe",
      "im_open_status.status_unsubscribe", "profile_change.subscribe",
      "profile_change.unsubscribe",
  };
  return *kCommands;
}

}  // namespace

CommandFrequencyLimiter::CommandFrequencyLimiter(const base::TickClock* clock)
    : clock_(clock != nullptr ? clock : base::DefaultTickClock::GetInstance()) {}

CommandFrequencyLimiter::~CommandFrequencyLimiter() = default;

uint64_t CommandFrequencyLimiter::NowMs() const {
  int64_t ms = clock_->NowTicks().since_origin().InMilliseconds();
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

CommandFrequencyLimit CommandFrequencyLimiter::GetBuiltinLimit(const std::string& command) {
  if (BuiltinLimitedCommands().count(command) == 0) return CommandFrequencyLimit();
  return CommandFrequencyLimit(command, kBuiltinInterval, kBuiltinCount);
}

bool CommandFrequencyLimiter::IsLimited(const std::string& command) {
  CommandFrequencyLimit limit = SystemConfig::GetInstance()->GetCommandFrequencyLimit(command);
  if (!limit.IsValid()) limit = GetBuiltinLimit(command);
  if (limit.command != command) {
    counters_.erase(command);
    return false;
  }
  const uint64_t now = NowMs();
  auto [it, inserted] = counters_.try_emplace(command);
  Counter& counter = it->second;
  if (inserted) {
    counter.window_start_ms = now;
    counter.count = 1;
  } else if (counter.count < std::numeric_limits<uint32_t>::max()) {
    ++counter.count;
  }
  // The clock is monotonic; a start in the future cannot happen, but would
  // read as no time elapsed rather than wrap.
  uint64_t elapsed_s = now >= counter.window_start_ms ? (now - counter.window_start_ms) / 1000 : 0;
  if (elapsed_s > limit.interval) {
    counter.count = 1;
    counter.window_start_ms = now;
  }
  return counter.count > limit.count;
}
