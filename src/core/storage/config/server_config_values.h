// ServerConfigValues: the configuration that the service delivers to its
// clients, as the system configuration keeps it: the version, the JSON text as
// received, its expiry interval and last request time, and the parsed object
// whose members map each configuration key to a text (structured values are
// JSON texts inside that text). Also keeps what is derived from it: the
// command frequency limits and the file log level.
//
// Lookups treat values of the wrong kind as absent, so a reader falls back to
// its own default. Owned by SystemConfig and used on the engine's logic
// thread; not thread-safe.
#ifndef NEROVA_CORE_STORAGE_CONFIG_SERVER_CONFIG_VALUES_H_
#define NEROVA_CORE_STORAGE_CONFIG_SERVER_CONFIG_VALUES_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/foundation/json/value.h"
#include "core/storage/config/command_frequency_limit.h"

class ServerConfigValues {
 public:
  // The file log level when the configuration gives none (or one outside 1..7).
  static constexpr uint32_t kDefaultFileLogLevel = 3;

  ServerConfigValues();
  ServerConfigValues(const ServerConfigValues&) = delete;
  ServerConfigValues& operator=(const ServerConfigValues&) = delete;
  virtual ~ServerConfigValues();

  // Stores the version and the interval. When |json_text| reads as a JSON
  // object, it and the parsed object are replaced and the derived values
  // rebuilt, and the result is true; otherwise the old text and object (and
  // what is derived from them) stay.
  bool Set(uint64_t version, std::string json_text, uint32_t expired_interval);

  // Replaces the text and the object with |json_text| when it reads as an
  // object (false otherwise, both unchanged): the stored text always names
  // the object in use, so a saved file reads back the same configuration.
  // Used when loading the configuration file.
  bool SetJsonText(std::string json_text);
  // Rebuilds the command limits and the file log level from the object.
  void RebuildDerived();
  // Empties the text, the object and the derived values; version, interval
  // and last request time to 0.
  void Clear();

  uint64_t version() const { return version_; }
  void set_version(uint64_t version) { version_ = version; }
  const std::string& json_text() const { return json_text_; }
  uint32_t expired_interval() const { return expired_interval_; }
  void set_expired_interval(uint32_t seconds) { expired_interval_ = seconds; }
  uint64_t last_request_time() const { return last_request_time_; }
  void set_last_request_time(uint64_t seconds) { last_request_time_ = seconds; }
  const imjson::Object& object() const { return object_; }

  // The member's text read as a JSON document; a null value when the key is
  // absent, the member is not a text, or the text is not a JSON object or
  // array.
  imjson::Value GetValue(const std::string& key) const;
  // The member's text read as an unsigned decimal number. 0 when the key is
  // absent, the member is not a text, the text is empty, holds anything but
  // the digits 0-9 ("0x10", "-1", " 5") or does not fit in 64 bits. Leading
  // zeros do not change the base: "010" is 10.
  uint64_t GetUInt64(const std::string& key) const;
  // The member's text; empty when absent or not a text.
  std::string GetString(const std::string& key) const;
  // True for the JSON integer kinds (int, int64, uint64).
  static bool IsInteger(const imjson::Value& value);

  // A switch that is on unless configured off: true when the key is absent
  // or its text is not all digits; otherwise the number is not 0.
  bool GetSwitch(const std::string& key) const;

  // A copy of the limit of |command|, or a default (invalid) one.
  CommandFrequencyLimit GetCommandFrequencyLimit(const std::string& command) const;
  const std::map<std::string, CommandFrequencyLimit>& command_limits() const { return limits_; }
  void ClearCommandLimits() { limits_.clear(); }

  // "file_log_level" when it is 1 to 7, else kDefaultFileLogLevel.
  uint32_t file_log_level() const { return file_log_level_; }

  // The text of a member that is a JSON text, or null.
  const std::string* FindText(const std::string& key) const;

 private:
  uint64_t version_ = 0;
  std::string json_text_;
  uint32_t expired_interval_ = 0;
  uint64_t last_request_time_ = 0;
  imjson::Object object_;
  std::map<std::string, CommandFrequencyLimit> limits_;
  uint32_t file_log_level_ = kDefaultFileLogLevel;
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_SERVER_CONFIG_VALUES_H_
