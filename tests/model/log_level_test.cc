// The app's level numbers and the logger's are one list: a level an app
// hands in through im::LogLevel must mean the same to the logger.
#include "core/foundation/log/log_level.h"
#include "core/model/enums/log_level.h"

static_assert(static_cast<int>(im::kLogLevelTest) == kLogTest);
static_assert(static_cast<int>(im::kLogLevelVerbose) == kLogVerbose);
static_assert(static_cast<int>(im::kLogLevelDebug) == kLogDebug);
static_assert(static_cast<int>(im::kLogLevelInfo) == kLogInfo);
static_assert(static_cast<int>(im::kLogLevelWarn) == kLogWarn);
static_assert(static_cast<int>(im::kLogLevelError) == kLogError);
static_assert(static_cast<int>(im::kLogLevelAssert) == kLogAssert);
