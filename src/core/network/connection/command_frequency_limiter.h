// CommandFrequencyLimiter: counts the requests of each limited command in a
// time window and refuses the excess with 7008 "frequency limit". The limits
// come from the server configuration ("command_frequency_limit", read through
// SystemConfig::GetCommandFrequencyLimit) or, for five status and profile
// commands, from a built-in table (5 s, 20 requests).
//
// Owned by the long connection; logic thread only. Only commands that have a
// limit keep a counter, so memory is bounded by the configured commands.
#ifndef NEROVA_CORE_NETWORK_CONNECTION_COMMAND_FREQUENCY_LIMITER_H_
#define NEROVA_CORE_NETWORK_CONNECTION_COMMAND_FREQUENCY_LIMITER_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/storage/config/command_frequency_limit.h"
#include "platform/base/tick_clock.h"

class CommandFrequencyLimiter {
 public:
  static constexpr uint64_t kBuiltinInterval = 5;
  static constexpr uint32_t kBuiltinCount = 20;

  // The window of one command: when it started (monotonic ms) and how many
  // requests it counted, refused ones included.
  class Counter {
   public:
    virtual ~Counter() = default;
    uint64_t window_start_ms = 0;
    uint32_t count = 0;
  };

  explicit CommandFrequencyLimiter(const base::TickClock* clock = nullptr);
  CommandFrequencyLimiter(const CommandFrequencyLimiter&) = delete;
  CommandFrequencyLimiter& operator=(const CommandFrequencyLimiter&) = delete;
  virtual ~CommandFrequencyLimiter();

  // Counts this request of |command| and answers whether it exceeds the
  // command's limit. A command without a limit is never limited and loses
  // its counter.
  bool IsLimited(const std::string& command);

  // The built-in limit of |command|, or an invalid (empty) limit.
  static CommandFrequencyLimit GetBuiltinLimit(const std::string& command);

  // For tests.
  size_t counter_count() const { return counters_.size(); }

 private:
  uint64_t NowMs() const;

  const base::TickClock* const clock_;
  std::map<std::string, Counter> counters_;
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_COMMAND_FREQUENCY_LIMITER_H_
