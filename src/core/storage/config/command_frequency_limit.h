// CommandFrequencyLimit: how often one server command may be sent, as the
// server configuration's "command_frequency_limit" array gives it (at most
// |count| requests per |interval| seconds). The system configuration keeps one
// per limited command and hands out copies; the long connection's limiter
// reads them. A plain value type.
#ifndef NEROVA_CORE_STORAGE_CONFIG_COMMAND_FREQUENCY_LIMIT_H_
#define NEROVA_CORE_STORAGE_CONFIG_COMMAND_FREQUENCY_LIMIT_H_

#include <cstdint>
#include <string>

class CommandFrequencyLimit {
 public:
  CommandFrequencyLimit();
  CommandFrequencyLimit(std::string command, uint64_t interval, uint32_t count);
  CommandFrequencyLimit(const CommandFrequencyLimit&);
  CommandFrequencyLimit(CommandFrequencyLimit&&) noexcept;
  CommandFrequencyLimit& operator=(const CommandFrequencyLimit&);
  CommandFrequencyLimit& operator=(CommandFrequencyLimit&&) noexcept;
  virtual ~CommandFrequencyLimit();

  // An empty command means that no limit applies.
  bool IsValid() const { return !command.empty(); }

  std::string command;
  // Window length in seconds.
  uint64_t interval = 0;
  // Requests allowed per window.
  uint32_t count = 0;
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_COMMAND_FREQUENCY_LIMIT_H_
