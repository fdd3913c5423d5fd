// The configuration's route into the library log: one line per call in the
// "short phrase|key:value" form. Safe on any thread.
#ifndef NEROVA_CORE_STORAGE_CONFIG_CONFIG_LOG_H_
#define NEROVA_CORE_STORAGE_CONFIG_CONFIG_LOG_H_

#include <string>

enum ConfigLogLevel : int {
  kConfigLogInfo = 4,
  kConfigLogWarn = 5,
  kConfigLogError = 6,
};

void ConfigLog(int level, const char* file, const char* func, int line, const std::string& text);
std::string ConfigFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define CONFIG_LOG(level, ...) ConfigLog(level, __FILE__, __func__, __LINE__, ConfigFormat(__VA_ARGS__))

#endif  // NEROVA_CORE_STORAGE_CONFIG_CONFIG_LOG_H_
