// UserConfig: what belongs to the logged-in user rather than to the process:
// the app's im::UserPreference (switches that change module behaviour and the
// group custom-info filters) and a small key/value store in the table
// "userconfig" of the user's main database, where modules keep
// synchronisation cursors and small values between runs.
//
// Threads: the preference is set during the engine's initialisation and by
// its SetUserPreference, and read by the modules, all on the logic thread; it
// has no lock. The key/value operations are called on the logic thread, run
// on the database thread and answer on the logic thread; replies that arrive
// after the object is gone are dropped.
//
// GetInstance returns the process-wide object, created on first use and
// never destroyed. Tests may construct their own.
#ifndef NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_H_
#define NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/model/user/user_preference.h"
#include "core/storage/config/user_config_database.h"
#include "core/storage/config/user_config_main_database.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class UserConfig {
 public:
  // (code, message, value): 0 and the value; 7011 "not found"; or the
  // database's code and message.
  using ReadNumberCallback = base::OnceCallback<void(int32_t, const std::string&, uint64_t)>;
  using ReadStringCallback =
      base::OnceCallback<void(int32_t, const std::string&, const std::string&)>;

  // Longest text SetStringValue stores and ReadStringValue returns.
  static constexpr size_t kMaxStringValueSize = 1024000;
  static constexpr int32_t kNotFoundCode = 7011;
  static constexpr int32_t kDatabaseErrorCode = 7010;

  static UserConfig* GetInstance();

  UserConfig();
  UserConfig(const UserConfig&) = delete;
  UserConfig& operator=(const UserConfig&) = delete;
  virtual ~UserConfig();

  // Nothing to do: kept for the engine's initialisation order.
  void Init() {}

  // ---- Preference ----
  void SetUserPreference(const im::UserPreference& preference) { preference_ = preference; }
  void ResetUserPreference() { preference_ = im::UserPreference(); }
  bool IsStorageDisabled() const { return preference_.disable_storage; }
  bool IsReadReportEnabled() const { return preference_.enable_read_report; }
  bool IsReadReceiptEnabled() const { return preference_.enable_read_receipt; }
  bool IsSignalingEnabled() const { return preference_.enable_signaling; }
  std::vector<std::string> GetGroupCustomInfoKeyList() const {
    return preference_.group_custom_info_key_list;
  }
  std::vector<std::string> GetGroupMemberCustomInfoKeyList() const {
    return preference_.group_member_custom_info_key_list;
  }

  // ---- Key/value store ----

  // The database that serves the store (not owned). By default the user's
  // main database of the process-wide database service. Null detaches:
  // reads then answer 7010 "database is not inited" and writes are logged
  // and dropped.
  void SetDatabase(UserConfigDatabase* database);
  UserConfigDatabase* database() const { return database_; }

  // Reads the value stored under |key|. A number is kept as 1 to 8 bytes in
  // the machine's byte order; a text as 1 to kMaxStringValueSize bytes. A
  // missing, empty or oversized value answers kNotFoundCode "not found". An
  // empty key or a null callback does nothing (the callback is not called).
  void ReadNumberValue(const std::string& key, ReadNumberCallback callback);
  void ReadStringValue(const std::string& key, ReadStringCallback callback);
  // Stores |value| under |key| (insert or replace); failures are logged
  // only. An empty key does nothing; a text longer than kMaxStringValueSize
  // is refused with an error log.
  void SetNumberValue(const std::string& key, uint64_t value);
  void SetStringValue(const std::string& key, const std::string& value);

  // The answer a read gives for the rows of a successful query (public so
  // that the decoding rules can be checked on their own).
  static void DecodeNumberRows(const base::Value& rows, int32_t* code, std::string* message,
                               uint64_t* value);
  static void DecodeStringRows(const base::Value& rows, int32_t* code, std::string* message,
                               std::string* value);

 private:
  void HandleReadNumberValueResponse(const std::string& key, ReadNumberCallback callback,
                                     int32_t code, const std::string& message, base::Value rows);
  void HandleReadStringValueResponse(const std::string& key, ReadStringCallback callback,
                                     int32_t code, const std::string& message, base::Value rows);
  void ReadValue(const std::string& key, UserConfigDatabase::SelectCallback reply);
  void WriteValue(const std::string& key, base::Value::BlobStorage blob);

  im::UserPreference preference_;
  UserConfigMainDatabase main_database_;
  UserConfigDatabase* database_ = &main_database_;

  base::WeakPtrFactory<UserConfig> weak_factory_{this};
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_H_
