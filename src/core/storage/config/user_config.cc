/*
 * Stores small numbers and texts by key as blobs in one table, and reads them back asynchronously.
 * A read builds a select in ReadValue, and its reply goes through a Handle...Response method,
 * which passes a database error on unchanged or lets a Decode...Rows method turn the rows into the
 * answer. A write turns its value into bytes and goes through WriteValue, which reports failures
 * to the log alone. Reads and writes share the database pointer, which may be null.
 */
#include "core/storage/config/user_config.h"

#include <cstring>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

constexpr char kUserConfigTable[] = "userconfig";
constexpr char kKeyColumn[] = "key";
// WriteValue stores under this column and FirstValue looks it up by the same name, so the two
// sides must change together.
constexpr char kValueColumn[] = "value";
constexpr char kNotFoundMessage[] = "not found";
constexpr char kNotInitedMessage[] = "database is not inited";

// The "value" blob of the first row, or null.
const base::Value::BlobStorage* FirstValue(const base::Value& rows) {
  // The result points into the rows, so it is valid only while they live. An answer that is not a
  // list, an empty list and a row without the column all give null, which the decoders report as
  // not found.
  if (!rows.is_list() || rows.GetList().empty()) return nullptr;
  const base::Value& row = rows.GetList().front();
  if (!row.is_dict()) return nullptr;
  return row.FindBlobKey(kValueColumn);
}

}  // namespace

UserConfig* UserConfig::GetInstance() {
  static UserConfig* instance = new UserConfig();  // never destroyed: used until exit
  return instance;
}

UserConfig::UserConfig() = default;
UserConfig::~UserConfig() = default;

// Shorter blobs are accepted as well as full ones: on a little-endian machine the two bytes 05 01
// decode to 5 + 1 * 256 = 261, the six bytes above them staying zero. A blob of 9 bytes is refused
// before the copy, which would otherwise run past the number.
void UserConfig::DecodeNumberRows(const base::Value& rows, int32_t* code, std::string* message,
                                  uint64_t* value) {
  const base::Value::BlobStorage* blob = FirstValue(rows);
  *value = 0;
  if (blob == nullptr || blob->empty() || blob->size() > sizeof(uint64_t)) {
    *code = kNotFoundCode;
    *message = kNotFoundMessage;
    return;
  }
  // The low bytes of a zeroed number, in the machine's byte order.
  std::memcpy(value, blob->data(), blob->size());
  *code = 0;
  message->clear();
}

void UserConfig::DecodeStringRows(const base::Value& rows, int32_t* code, std::string* message,
                                  std::string* value) {
  const base::Value::BlobStorage* blob = FirstValue(rows);
  value->clear();
  // An empty blob counts as missing, so a text stored as empty reads back as not found, not as an
  // empty success.
  if (blob == nullptr || blob->empty() || blob->size() > kMaxStringValueSize) {
    *code = kNotFoundCode;
    *message = kNotFoundMessage;
    return;
  }
  value->assign(reinterpret_cast<const char*>(blob->data()), blob->size());
  *code = 0;
  message->clear();
}

// Affects later requests only; a read already handed to the previous database still gets its reply
// from there.
void UserConfig::SetDatabase(UserConfigDatabase* database) { database_ = database; }

void UserConfig::ReadNumberValue(const std::string& key, ReadNumberCallback callback) {
  if (key.empty() || callback.is_null()) return;
  // The key is bound along with the callback just so that a failed read can be named in the log.
  // The weak pointer cancels the reply, and with it the callback, once this object is gone.
  ReadValue(key, base::BindOnce(&UserConfig::HandleReadNumberValueResponse,
                                weak_factory_.GetWeakPtr(), key, std::move(callback)));
}

void UserConfig::ReadStringValue(const std::string& key, ReadStringCallback callback) {
  if (key.empty() || callback.is_null()) return;
  ReadValue(key, base::BindOnce(&UserConfig::HandleReadStringValueResponse,
                                weak_factory_.GetWeakPtr(), key, std::move(callback)));
}

void UserConfig::ReadValue(const std::string& key, UserConfigDatabase::SelectCallback reply) {
  // The made-up reply has the same shape as a real one, so the response handlers need no separate
  // case: its nonzero code makes them skip decoding.
  if (database_ == nullptr) {
    // Answered as the database service answers before it is open: later,
    // never from inside the call.
    auto answer = base::BindOnce(std::move(reply), kDatabaseErrorCode, std::string(kNotInitedMessage),
                                 base::Value(base::Value::Type::LIST));
    if (base::ThreadTaskRunnerHandle::IsSet()) {
      base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE, std::move(answer));
    } else {
      // With no task runner on this thread there is nowhere to post, so the reply runs before
      // ReadValue returns.
      std::move(answer).Run();
    }
    return;
  }
  base::Value condition(base::Value::Type::DICTIONARY);
  condition.SetStringKey(kKeyColumn, key);
  base::Value params(base::Value::Type::LIST);
  // The builder fills the parameters that belong to this text, so the two must be passed on
  // together.
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(
      kUserConfigTable, condition, base::Value(base::Value::Type::LIST), std::string(), &params);
  database_->AdvanceSelect(sql, std::move(params), std::move(reply));
}

void UserConfig::HandleReadNumberValueResponse(const std::string& key, ReadNumberCallback callback,
                                               int32_t code, const std::string& message,
                                               base::Value rows) {
  // Here the query itself failed, so the database's own code and message go to the caller with a
  // zero value.
  if (code != 0) {
    NEROVA_LOG(kLogError, "get %s failed", key.c_str());
    std::move(callback).Run(code, message, 0);
    return;
  }
  std::string result_message;
  uint64_t value = 0;
  // Decoding overwrites the code: a query that succeeded with 0 but found no usable row reaches
  // the caller as kNotFoundCode.
  DecodeNumberRows(rows, &code, &result_message, &value);
  std::move(callback).Run(code, result_message, value);
}

void UserConfig::HandleReadStringValueResponse(const std::string& key, ReadStringCallback callback,
                                               int32_t code, const std::string& message,
                                               base::Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "get %s failed", key.c_str());
    std::move(callback).Run(code, message, std::string());
    return;
  }
  std::string result_message;
  std::string value;
  DecodeStringRows(rows, &code, &result_message, &value);
  std::move(callback).Run(code, result_message, value);
}

void UserConfig::SetNumberValue(const std::string& key, uint64_t value) {
  if (key.empty()) return;
  // The 8 bytes of the number in the machine's byte order.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  // The full 8 bytes are written even for a small number, which is the largest size
  // DecodeNumberRows takes.
  WriteValue(key, base::Value::BlobStorage(bytes, bytes + sizeof(value)));
}

void UserConfig::SetStringValue(const std::string& key, const std::string& value) {
  if (key.empty()) return;
  // The limit counts bytes and is inclusive: 1024000 are stored, 1024001 are refused.
  // DecodeStringRows applies the same bound, so a text accepted here is not rejected for its size
  // on reading.
  if (value.size() > kMaxStringValueSize) {
    NEROVA_LOG(kLogError, "invalid param, too large string size[%u]",
               static_cast<unsigned>(value.size()));
    return;
  }
  WriteValue(key, base::Value::BlobStorage(value.begin(), value.end()));
}

void UserConfig::WriteValue(const std::string& key, base::Value::BlobStorage blob) {
  if (database_ == nullptr) {
    NEROVA_LOG(kLogError, "set %s failed, error_code = %d error_message = %s", key.c_str(),
               kDatabaseErrorCode, kNotInitedMessage);
    return;
  }
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetStringKey(kKeyColumn, key);
  row.SetKey(kValueColumn, base::Value(std::move(blob)));
  base::Value params(base::Value::Type::LIST);
  // Replacing matters because FirstValue looks at the first row only: a second row for the same
  // key could hide the newer value.
  std::string sql = DatabaseUtil::CreateAdvanceInsertSql(kUserConfigTable, row, /*replace=*/true, &params);
  // The reply is bound to a copy of the key and not to this object, so a failed write is still
  // logged after the object is gone.
  database_->AdvanceExecuteOne(
      sql, std::move(params),
      base::BindOnce(
          [](const std::string& key, int32_t code, const std::string& message) {
            if (code != 0) {
              NEROVA_LOG(kLogError, "set %s failed, error_code = %d error_message = %s",
                         key.c_str(), code, message.c_str());
            }
          },
          key));
}
