/*
 * Keeps the service's configuration as a parsed JSON object and answers typed lookups on it. Set
 * stores new text through SetJsonText and then calls RebuildDerived, which refreshes the command
 * limits and log level; a caller that uses SetJsonText directly has to make that second call
 * itself. The typed getters go through FindText, so a missing member and one that is not a string
 * look the same to them.
 */
#include "core/storage/config/server_config_values.h"

#include <utility>

#include "core/foundation/json/json_reader.h"
#include "core/foundation/util/common_util.h"

namespace {

constexpr char kCommandFrequencyLimitKey[] = "command_frequency_limit";
constexpr char kFileLogLevelKey[] = "file_log_level";

// Decimal digits only, at most what fits in 64 bits; false otherwise.
bool ParseDecimal(const std::string& text, uint64_t* out) {
  // Empty text counts as a successful 0. GetSwitch therefore tests for empty text first, as there
  // it has to mean "on".
  if (text.empty()) {
    *out = 0;
    return true;
  }
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checked before multiplying, because unsigned overflow would wrap unnoticed. With value
    // 1844674407370955161 a digit of 5 still fits, giving the 64-bit maximum, and a digit of 6 is
    // refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

}  // namespace

ServerConfigValues::ServerConfigValues() = default;

bool ServerConfigValues::IsInteger(const imjson::Value& value) {
  auto type = value.GetType();
  return type == imjson::IntValue || type == imjson::Int64Value || type == imjson::UInt64Value;
}
ServerConfigValues::~ServerConfigValues() = default;

bool ServerConfigValues::Set(uint64_t version, std::string json_text, uint32_t expired_interval) {
  // Version and interval are stored before the text is checked, so they change even when the
  // result is false.
  version_ = version;
  expired_interval_ = expired_interval;
  if (!SetJsonText(std::move(json_text))) return false;
  RebuildDerived();
  return true;
}

bool ServerConfigValues::SetJsonText(std::string json_text) {
  imjson::Value parsed = imjson::Deserialize(json_text);
  // Tested before either member is touched, which keeps text and object in step on failure.
  if (parsed.GetType() != imjson::ObjectValue) return false;
  json_text_ = std::move(json_text);
  object_ = std::move(parsed.object_ref());
  return true;
}

void ServerConfigValues::RebuildDerived() {
  // Limits from the former configuration must not outlive it, even when the new one has no such
  // array.
  limits_.clear();
  imjson::Value limits = GetValue(kCommandFrequencyLimitKey);
  if (limits.GetType() == imjson::ArrayValue) {
    for (const imjson::Value& item : limits.array_ref()) {
      if (item.GetType() != imjson::ObjectValue) continue;
      const imjson::Object& entry = item.object_ref();
      // A malformed entry is skipped on its own and the rest of the array still counts.
      if (!entry.HasKey("command") || !entry.HasKey("interval") || !entry.HasKey("count")) continue;
      const imjson::Value& command = entry["command"];
      const imjson::Value& interval = entry["interval"];
      const imjson::Value& count = entry["count"];
      if (command.GetType() != imjson::StringValue || !IsInteger(interval) ||
          !IsInteger(count)) {
        continue;
      }
      // When a command appears twice, the later entry replaces the earlier one.
      limits_[command.string_ref()] =
          CommandFrequencyLimit(command.string_ref(), interval.ToUInt64(),
                                static_cast<uint32_t>(count.ToUInt64()));
    }
  }
  uint64_t level = GetUInt64(kFileLogLevelKey);
  file_log_level_ = (level >= 1 && level <= 7) ? static_cast<uint32_t>(level) : kDefaultFileLogLevel;
}

void ServerConfigValues::Clear() {
  version_ = 0;
  json_text_.clear();
  expired_interval_ = 0;
  last_request_time_ = 0;
  object_.Clear();
  limits_.clear();
  file_log_level_ = kDefaultFileLogLevel;
}

const std::string* ServerConfigValues::FindText(const std::string& key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->second.GetType() != imjson::StringValue) return nullptr;
  // Points into the stored object, so it must not be kept across SetJsonText or Clear.
  return &it->second.string_ref();
}

imjson::Value ServerConfigValues::GetValue(const std::string& key) const {
  const std::string* text = FindText(key);
  if (text == nullptr) return imjson::Value();
  return imjson::Deserialize(*text);
}

uint64_t ServerConfigValues::GetUInt64(const std::string& key) const {
  const std::string* text = FindText(key);
  uint64_t value = 0;
  if (text == nullptr || !ParseDecimal(*text, &value)) return 0;
  return value;
}

std::string ServerConfigValues::GetString(const std::string& key) const {
  const std::string* text = FindText(key);
  return text != nullptr ? *text : std::string();
}

bool ServerConfigValues::GetSwitch(const std::string& key) const {
  const std::string* text = FindText(key);
  if (text == nullptr || text->empty() || !CommonUtil::IsDigits(*text)) return true;
  uint64_t value = 0;
  // Too many digits to be a number still means "on" (not 0).
  if (!ParseDecimal(*text, &value)) return true;
  return value != 0;
}

CommandFrequencyLimit ServerConfigValues::GetCommandFrequencyLimit(const std::string& command) const {
  auto it = limits_.find(command);
  return it != limits_.end() ? it->second : CommandFrequencyLimit();
}
