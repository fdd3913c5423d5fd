// The log levels of the system, printed T V D I W E A. The numbers are those
// the app names through the public im::LogLevel, so a level an app hands in
// is the logger's own (the model's tests hold the two lists equal); 0 is only
// a threshold value ("none"); the system's own calls use Test, Debug, Info,
// Warn and Error. Defined here, below the data model, so the foundation
// needs nothing above it.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_

#include <cstdint>

enum LogLevel : int32_t {
  kLogNone = 0,
  kLogTest = 1,
  kLogVerbose = 2,
  kLogDebug = 3,
  kLogInfo = 4,
  kLogWarn = 5,
  kLogError = 6,
  kLogAssert = 7,
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_
