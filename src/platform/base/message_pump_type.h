// The kinds of loop a thread may run. Every kind runs the same asio-based
// loop here (tasks plus I/O handlers); the value is kept so that callers that
// choose one, and ask for it back, keep working.
#ifndef NEROVA_PLATFORM_BASE_MESSAGE_PUMP_TYPE_H_
#define NEROVA_PLATFORM_BASE_MESSAGE_PUMP_TYPE_H_

namespace base {

enum class MessagePumpType {
  DEFAULT = 0,
  UI = 1,
  CUSTOM = 2,
  IO = 3,
};

// How late the loop may wake for a delayed task; accepted and ignored (the
// loop always wakes as early as the clock allows).
enum TimerSlack {
  TIMER_SLACK_NONE,
  TIMER_SLACK_MAXIMUM,
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_MESSAGE_PUMP_TYPE_H_
