// im::LogLevel: the logger's level numbers as the app names them (printed
// T V D I W E A in log lines).
#ifndef NEROVA_CORE_MODEL_ENUMS_LOG_LEVEL_H_
#define NEROVA_CORE_MODEL_ENUMS_LOG_LEVEL_H_

#include <cstdint>

namespace im {

enum LogLevel : int32_t {
  kLogLevelTest = 1,
  kLogLevelVerbose = 2,
  kLogLevelDebug = 3,
  kLogLevelInfo = 4,
  kLogLevelWarn = 5,
  kLogLevelError = 6,
  kLogLevelAssert = 7,
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ENUMS_LOG_LEVEL_H_
