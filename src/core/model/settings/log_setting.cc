/*
 * Supplies the log options' value operations and their text, with the level and the switch turned
 * into text by the enum helpers.
 */
#include "core/model/settings/log_setting.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

LogSetting::LogSetting() = default;
LogSetting::LogSetting(const LogSetting&) = default;
LogSetting::LogSetting(LogSetting&&) noexcept = default;
LogSetting& LogSetting::operator=(const LogSetting&) = default;
LogSetting& LogSetting::operator=(LogSetting&&) noexcept = default;
LogSetting::~LogSetting() = default;

std::string LogSetting::ToString() const {
  // The helpers' temporary strings outlive the Format call, so their c_str() pointers hold; an
  // empty path prints nothing after log_file_path:.
  return internal::Format("log_level:%s|enable_console_log:%s|log_file_path:%s",
                          LogLevelToString(log_level).c_str(),
                          BoolToString(enable_console_log).c_str(), log_file_path.c_str());
}

}  // namespace im
