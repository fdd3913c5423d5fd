// The storage's route into the library log: one line per call, in the
// "short phrase|key:value" form. Safe on any thread.
#ifndef NEROVA_CORE_STORAGE_SQLITE_STORAGE_LOG_H_
#define NEROVA_CORE_STORAGE_SQLITE_STORAGE_LOG_H_

#include <string>

enum StorageLogLevel : int {
  kStorageLogDebug = 3,
  kStorageLogInfo = 4,
  kStorageLogWarn = 5,
  kStorageLogError = 6,
};

void StorageLog(int level, const char* file, const char* func, int line, const std::string& text);
std::string StorageFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define STORAGE_LOG(level, ...) StorageLog(level, __FILE__, __func__, __LINE__, StorageFormat(__VA_ARGS__))

#endif  // NEROVA_CORE_STORAGE_SQLITE_STORAGE_LOG_H_
