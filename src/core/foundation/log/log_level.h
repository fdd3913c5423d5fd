// The log levels of the system. The numbers are those of the public
// im::LogLevel (one definition, so a level an app hands in is the logger's
// own); 0 is only a threshold value ("none"); the system's own calls use
// Test, Debug, Info, Warn and Error.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_

#include "core/model/enums/log_level.h"

using LogLevel = im::LogLevel;

inline constexpr LogLevel kLogNone = static_cast<LogLevel>(0);
inline constexpr LogLevel kLogTest = im::kLogLevelTest;
inline constexpr LogLevel kLogVerbose = im::kLogLevelVerbose;
inline constexpr LogLevel kLogDebug = im::kLogLevelDebug;
inline constexpr LogLevel kLogInfo = im::kLogLevelInfo;
inline constexpr LogLevel kLogWarn = im::kLogLevelWarn;
inline constexpr LogLevel kLogError = im::kLogLevelError;
inline constexpr LogLevel kLogAssert = im::kLogLevelAssert;

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_
