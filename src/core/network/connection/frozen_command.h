// FrozenCommand: one command that the server froze with an overload push:
// until |frozen_until| every request of it fails at once with the pushed code
// and message. A plain value kept by CommandFrozenChecker.
#ifndef NEROVA_CORE_NETWORK_CONNECTION_FROZEN_COMMAND_H_
#define NEROVA_CORE_NETWORK_CONNECTION_FROZEN_COMMAND_H_

#include <cstdint>
#include <string>

#include "platform/base/time_ticks.h"

class FrozenCommand {
 public:
  FrozenCommand();
  FrozenCommand(std::string command, base::TimeTicks frozen_until, int32_t error_code, std::string error_message);
  FrozenCommand(const FrozenCommand&);
  FrozenCommand& operator=(const FrozenCommand&);
  virtual ~FrozenCommand();

  std::string command;
  // Monotonic; requests before this instant are refused.
  base::TimeTicks frozen_until;
  int32_t error_code = 0;
  std::string error_message;
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_FROZEN_COMMAND_H_
