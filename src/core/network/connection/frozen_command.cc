/*
 * Defines the value's special members out of line; because its copy operations are declared, no
 * implicit move exists, and moving a FrozenCommand copies both of its strings.
 */
#include "core/network/connection/frozen_command.h"

#include <utility>

FrozenCommand::FrozenCommand() = default;
FrozenCommand::FrozenCommand(std::string command, base::TimeTicks frozen_until, int32_t error_code,
                             std::string error_message)
    : command(std::move(command)),
      frozen_until(frozen_until),
      error_code(error_code),
      error_message(std::move(error_message)) {}
FrozenCommand::FrozenCommand(const FrozenCommand&) = default;
FrozenCommand& FrozenCommand::operator=(const FrozenCommand&) = default;
FrozenCommand::~FrozenCommand() = default;
