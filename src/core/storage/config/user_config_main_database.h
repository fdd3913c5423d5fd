// UserConfigMainDatabase: UserConfig's requests served by the database
// service: each query and statement goes to the user's main database through
// Database::AdvanceSelect / Database::AdvanceExecuteOne, runs on "db_thread"
// and is answered on the logic thread (the thread the service answers on).
// This is what UserConfig uses unless a caller sets another database.
//
// Holds no state of its own; the service it names must outlive it (the
// process-wide service always does).
#ifndef NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_MAIN_DATABASE_H_
#define NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_MAIN_DATABASE_H_

#include <string>

#include "core/storage/config/user_config_database.h"

class Database;

class UserConfigMainDatabase : public UserConfigDatabase {
 public:
  // |database| null: the process-wide service (Database::GetInstance), taken
  // at each request so that nothing starts before the first one.
  explicit UserConfigMainDatabase(Database* database = nullptr) : database_(database) {}

  // Before Database::Init succeeded (or after Uninit) the service answers
  // 7010 "database is not inited".
  void AdvanceSelect(const std::string& sql, base::Value values, SelectCallback callback) override;
  void AdvanceExecuteOne(const std::string& sql, base::Value values, ExecuteCallback callback) override;

 private:
  Database* Target() const;

  Database* const database_;
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_MAIN_DATABASE_H_
