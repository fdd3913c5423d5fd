// The storage's log call: one line through the library log, in the
// "short phrase|key:value" form, built printf-style.
#ifndef NEROVA_CORE_STORAGE_SQLITE_STORAGE_LOG_H_
#define NEROVA_CORE_STORAGE_SQLITE_STORAGE_LOG_H_

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"

#define STORAGE_LOG(level, ...) Logger::Log(level, __FILE__, __func__, __LINE__, FormatString(__VA_ARGS__))

#endif  // NEROVA_CORE_STORAGE_SQLITE_STORAGE_LOG_H_
