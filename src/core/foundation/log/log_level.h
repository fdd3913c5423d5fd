// The log levels of the system. 0 is only a threshold value ("none"); the
// system's own calls use Test, Debug, Info, Warn and Error.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_LEVEL_H_

enum LogLevel : int {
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
