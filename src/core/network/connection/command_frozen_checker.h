// CommandFrozenChecker: obeys the server's overload push
// "OverLoadPush.notify2": for up to 1800 seconds every request of the named
// command fails at once with the code and message that the push gave.
//
// Owned by the long connection; logic thread only. Pushes arrive only through
// the packet processor, which admits a push only when it deciphers with the
// session key for the current user. Memory is bounded: expired entries are
// swept on every push, and at most kMaxFrozenCommands commands are held.
#ifndef NEROVA_CORE_NETWORK_CONNECTION_COMMAND_FROZEN_CHECKER_H_
#define NEROVA_CORE_NETWORK_CONNECTION_COMMAND_FROZEN_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/connection/frozen_command.h"
#include "platform/base/tick_clock.h"

class CommandFrozenChecker {
 public:
  static constexpr int32_t kMaxFrozenSeconds = 1800;
  static constexpr size_t kMaxFrozenCommands = 1024;

  explicit CommandFrozenChecker(const base::TickClock* clock = nullptr);
  CommandFrozenChecker(const CommandFrozenChecker&) = delete;
  CommandFrozenChecker& operator=(const CommandFrozenChecker&) = delete;
  virtual ~CommandFrozenChecker();

  // Handles one overload push body: freezes its command (replacing an older
  // entry) for the pushed seconds, clamped to [0, 1800]. A body that does
  // not decode changes nothing.
  void Receive(const im::basic::NQCopyOnWriteBuffer& body);

  // True while |command| is frozen, with the stored code and message in the
  // out values (null allowed). An expired entry is removed.
  bool Check(const std::string& command, int32_t* error_code, std::string* error_message);

  // For tests.
  size_t frozen_count() const { return frozen_.size(); }

 private:
  void RemoveExpired(base::TimeTicks now);

  const base::TickClock* const clock_;
  std::map<std::string, FrozenCommand> frozen_;
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_COMMAND_FROZEN_CHECKER_H_
