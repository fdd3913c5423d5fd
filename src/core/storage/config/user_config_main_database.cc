/*
 * Forwards UserConfig's requests to the database service, adding only the flag that selects the
 * main store instead of the message store.
 */
#include "core/storage/config/user_config_main_database.h"

#include <utility>

#include "core/storage/database/database.h"

namespace {
// The "userconfig" table lives in the main database.
constexpr bool kMessageDatabase = false;
}  // namespace

Database* UserConfigMainDatabase::Target() const {
  return database_ != nullptr ? database_ : Database::GetInstance();
}

void UserConfigMainDatabase::AdvanceSelect(const std::string& sql, base::Value values, SelectCallback callback) {
  // The callback is handed over whole, so the service answers the caller directly and nothing here
  // has to track pending requests.
  Target()->AdvanceSelect(sql, std::move(values), std::move(callback), kMessageDatabase);
}

void UserConfigMainDatabase::AdvanceExecuteOne(const std::string& sql, base::Value values,
                                               ExecuteCallback callback) {
  Target()->AdvanceExecuteOne(sql, std::move(values), std::move(callback), kMessageDatabase);
}
