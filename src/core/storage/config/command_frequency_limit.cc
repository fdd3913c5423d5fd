/*
 * Defines the special members of a plain value type; a default-constructed limit has an empty
 * command, so IsValid is false and the lookup in ServerConfigValues can return it to mean that no
 * limit applies.
 */
#include "core/storage/config/command_frequency_limit.h"

#include <utility>

CommandFrequencyLimit::CommandFrequencyLimit() = default;
CommandFrequencyLimit::CommandFrequencyLimit(std::string command, uint64_t interval, uint32_t count)
    : command(std::move(command)), interval(interval), count(count) {}
CommandFrequencyLimit::CommandFrequencyLimit(const CommandFrequencyLimit&) = default;
CommandFrequencyLimit::CommandFrequencyLimit(CommandFrequencyLimit&&) noexcept = default;
CommandFrequencyLimit& CommandFrequencyLimit::operator=(const CommandFrequencyLimit&) = default;
CommandFrequencyLimit& CommandFrequencyLimit::operator=(CommandFrequencyLimit&&) noexcept = default;
CommandFrequencyLimit::~CommandFrequencyLimit() = default;
