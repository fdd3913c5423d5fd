// UserConfigDatabase: the two requests that UserConfig makes on the user's
// main database: a query and a single statement, each with bound values. The
// database service serves them (statements on its database thread, answers
// posted to the logic thread); tests can serve them from a store of their
// own. Callers own the implementation and keep it alive while set.
#ifndef NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_DATABASE_H_
#define NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_DATABASE_H_

#include <cstdint>
#include <string>

#include "core/foundation/value/value.h"
#include "platform/base/callback.h"

class UserConfigDatabase {
 public:
  // (code, message, rows): 0 with a LIST of row dictionaries keyed by column
  // name, or the failure's code and message.
  using SelectCallback = base::OnceCallback<void(int32_t, const std::string&, base::Value)>;
  using ExecuteCallback = base::OnceCallback<void(int32_t, const std::string&)>;

  virtual ~UserConfigDatabase() = default;

  // Each answers exactly once, later, on the calling (logic) thread.
  virtual void AdvanceSelect(const std::string& sql, base::Value values, SelectCallback callback) = 0;
  virtual void AdvanceExecuteOne(const std::string& sql, base::Value values,
                                 ExecuteCallback callback) = 0;
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_USER_CONFIG_DATABASE_H_
