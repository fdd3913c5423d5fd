/*
 * Keeps one sequence number per group in a database table. Load reads the whole table and OnLoaded
 * turns its rows into a map, while Save and Remove each queue a single write whose result goes
 * only to the log. All three first ask whether storage is disabled.
 */
#include "core/message/store/group_sequence_mark_storage.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"

namespace {

// The table is made with the message table (DatabaseUtil::SetUpMessageTable).
constexpr char kSelectSql[] = "SELECT group_id, stored_through FROM group_sequence_mark;";
// REPLACE acts on a uniqueness conflict, so holding one row per group rests on group_id being
// unique in the table.
constexpr char kSaveSql[] = "INSERT OR REPLACE INTO group_sequence_mark (group_id, stored_through) VALUES (?, ?);";
constexpr char kRemoveSql[] = "DELETE FROM group_sequence_mark WHERE group_id = ?;";

bool StorageDisabled() { return UserConfig::GetInstance()->IsStorageDisabled(); }

void LogWrite(const char* name, int code, const std::string& message) {
  if (code != 0) NEROVA_LOG(kLogError, "%s failed|error code:%d|error message:%s", name, code, message.c_str());
}

}  // namespace

GroupSequenceMarkStorage::GroupSequenceMarkStorage(Database* database) : database_(database) {}
GroupSequenceMarkStorage::~GroupSequenceMarkStorage() = default;

// The shared instance is looked up at each use, not in the constructor.
Database* GroupSequenceMarkStorage::database() const {
  return database_ != nullptr ? database_ : Database::GetInstance();
}

void GroupSequenceMarkStorage::Load(LoadCallback callback) {
  // This answer runs inside the call, before Load returns, unlike the one from the database; a
  // caller must be ready for both.
  if (StorageDisabled()) return std::move(callback).Run(0, "", Marks());
  database()->AdvanceSelect(
      kSelectSql, base::Value(base::Value::Type::LIST),
      base::BindOnce(&GroupSequenceMarkStorage::OnLoaded, weak_factory_.GetWeakPtr(), std::move(callback)), true);
}

void GroupSequenceMarkStorage::OnLoaded(LoadCallback callback, int code, const std::string& message,
                                        base::Value rows) {
  Marks marks;
  if (code != 0) {
    NEROVA_LOG(kLogError, "load group sequence marks failed|error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, std::move(marks));
  }
  if (rows.is_list()) {
    for (const base::Value& row : rows.GetList()) {
      const std::string* group_id = row.is_dict() ? row.FindStringKey("group_id") : nullptr;
      const std::optional<uint64_t> stored_through = row.is_dict() ? row.FindUint64Key("stored_through") : std::nullopt;
      // The optional is tested for presence, not value, so a stored 0 is kept. Rows lacking either
      // column or with an empty group ID are skipped without failing the load.
      if (group_id != nullptr && !group_id->empty() && stored_through) marks[*group_id] = *stored_through;
    }
  }
  std::move(callback).Run(0, message, std::move(marks));
}

void GroupSequenceMarkStorage::Save(const std::string& group_id, uint64_t stored_through) {
  if (StorageDisabled()) return;
  base::Value values(base::Value::Type::LIST);
  // The order of the appends must match the placeholders of the statement.
  values.Append(group_id);
  values.Append(stored_through);
  // The callback captures nothing of this object, so a failed write is logged even if the object
  // is gone by then.
  database()->AdvanceExecuteOne(
      kSaveSql, std::move(values),
      base::BindOnce([](int code, const std::string& message) { LogWrite("save group sequence mark", code, message); }),
      true);
}

// Removing a group that has no row matches nothing and is not an error.
void GroupSequenceMarkStorage::Remove(const std::string& group_id) {
  if (StorageDisabled()) return;
  base::Value values(base::Value::Type::LIST);
  values.Append(group_id);
  database()->AdvanceExecuteOne(
      kRemoveSql, std::move(values),
      base::BindOnce([](int code, const std::string& message) { LogWrite("remove group sequence mark", code, message); }),
      true);
}
