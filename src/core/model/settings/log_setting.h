// im::LogSetting: the app's log options, part of im::SDKConfig. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_SETTINGS_LOG_SETTING_H_
#define NEROVA_CORE_MODEL_SETTINGS_LOG_SETTING_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API LogSetting {
 public:
  LogSetting();
  LogSetting(const LogSetting&);
  LogSetting(LogSetting&&) noexcept;
  LogSetting& operator=(const LogSetting&);
  LogSetting& operator=(LogSetting&&) noexcept;
  virtual ~LogSetting();

  // "log_level:%s|enable_console_log:%s|log_file_path:%s".
  std::string ToString() const;

  bool enable_console_log = true;
  // 1 Test .. 7 Assert.
  int32_t log_level = 3;
  // Log folder; empty for the default one.
  std::string log_file_path;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SETTINGS_LOG_SETTING_H_
