// ConversationStorage: lifecycle, the activity ordinal, whole-row writes,
// column updates, deletes, the pinned list and the reads of whole rows. The reads by
// filter, key and unread state are in conversation_storage_reads.cc, the
// conversation groups in conversation_storage_groups.cc.
#include "core/conversation/store/conversation_storage.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/store/conversation_row_reader.h"
#include "core/conversation/store/conversation_sql.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_key_codec.h"
#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
#include "core/storage/database/database_write_batch.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"

namespace {

using base::Value;
using S = ConversationSql;

Value KeyCondition(const im::ConversationKey& key) {
  Value condition(Value::Type::DICTIONARY);
  condition.SetStringKey(S::kSid, key.conversation_id);
  condition.SetIntKey(S::kType, key.conversation_type);
  return condition;
}

Value Blob(std::vector<uint8_t> bytes) { return Value(Value::BlobStorage(std::move(bytes))); }

// Custom data comes from the app and from the server's lists and notifies;
// what is longer than the column holds is not stored.
bool CustomDataFits(const std::string& data, const im::ConversationKey& key) {
  if (data.size() <= ConversationStorage::kMaxCustomDataSize) return true;
  NEROVA_LOG(kLogWarn, "custom data too long, not stored|conversation_key:%s|size:%zu", key.ToString().c_str(),
             data.size());
  return false;
}

}  // namespace

const char ConversationStorage::kGroupListKey[] = "conversation_group_list";

ConversationStorage::ConversationStorage(Database* database, UserConfig* user_config)
    : database_(database ? database : Database::GetInstance()),
      user_config_(user_config ? user_config : UserConfig::GetInstance()) {}

ConversationStorage::~ConversationStorage() = default;

bool ConversationStorage::IsStorageDisabled() const { return user_config_->IsStorageDisabled(); }

void ConversationStorage::Init() {
  // The app hears its login before the modules' login steps run (they wait
  // for the databases too), so reads and group requests may already be
  // under way here. They belong to the session that starts now (the last
  // one's were dropped by Uninit): they are kept and answered, since a
  // request dropped here would never be answered, and a conversation load
  // waiting on it would stall every load queued behind it.
  groups_.clear();
  if (IsStorageDisabled()) return;
  InOrder()->Select(S::SelectMaxActiveTime(),
                    base::BindOnce(&ConversationStorage::OnInitMaxActiveTime, weak_factory_.GetWeakPtr()), false);
  LoadConversationGroupList();
}

void ConversationStorage::Uninit() {
  // A read of the session that ends is answered as interrupted: its caller
  // (an app's conversation lookup, a list synchronisation) waits for exactly
  // one answer, and the pages still to come are dropped.
  std::map<uint32_t, std::unique_ptr<KeyListReadTask>> running = std::move(key_list_tasks_);
  key_list_tasks_.clear();
  for (auto& [task_id, task] : running) {
    NEROVA_LOG(kLogWarn, "key-list read interrupted by uninit|task_id:%u", task_id);
    if (task->callback) std::move(task->callback).Run(kInterruptedCode, "interrupt by uninit", {});
  }
  group_load_weak_factory_.InvalidateWeakPtrs();
  groups_loaded_ = false;
  ResetConversationGroups();
  // A batch still waiting belongs to this session's database: an update of
  // the next session must not join it (it would run before the next user's
  // databases open, on this user's).
  last_message_batch_.reset();
}

void ConversationStorage::OnInitMaxActiveTime(int32_t code, const std::string& message, Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return;
  }
  if (!rows.is_list() || rows.GetList().empty()) return;
  const Value& row = rows.GetList()[0];
  if (!row.is_dict()) return;
  // The one column of the row, whatever its name; absent when the table is
  // empty (the maximum is NULL and NULL columns are left out). Ordinals
  // handed out while the read ran stay behind: none is handed out twice.
  for (const auto& [name, value] : row.GetDict()) {
    if (value->is_integer()) max_active_time_ = std::max(max_active_time_, value->GetUint64());
  }
}

uint64_t ConversationStorage::GetNextActiveTime() { return ++max_active_time_; }

Value ConversationStorage::BuildRow(const im::Conversation& conversation) const {
  const im::ConversationKey key = conversation.GetConversationKey();
  ConversationContentCodec content_codec;
  Value row(Value::Type::DICTIONARY);
  row.SetIntKey(S::kType, key.conversation_type);
  row.SetStringKey(S::kSid, key.conversation_id);
  row.SetUint64Key(S::kFlag, conversation.GetConversationFlag());
  row.SetUint64Key(S::kMsgUnread, conversation.unread_message_count);
  row.SetUint64Key(S::kActiveTime, conversation.active_time);
  row.SetKey(S::kContent, Blob(content_codec.Encode(conversation.draft.get(), conversation.group_at_info_list)));
  row.SetUint64Key(S::kGroupLatestSeq, conversation.group_latest_sequence);
  row.SetUint64Key(S::kGroupReadedSeq, conversation.group_read_sequence);
  row.SetUint64Key(S::kGroupRevokeTime, conversation.group_revoke_timestamp);
  row.SetUint64Key(S::kC2CReadedTime, conversation.c2c_read_timestamp);
  row.SetUint64Key(S::kC2CReceiptTime, conversation.c2c_receipt_timestamp);
  row.SetStringKey(S::kGroupName, conversation.group_name);
  row.SetUint64Key(S::kMark, conversation.mark_value);
  row.SetStringKey(S::kCustomInfo, CustomDataFits(conversation.custom_data, key) ? conversation.custom_data : "");
  row.SetStringKey(S::kGroupIds, conversation.GetConversationGroupID());
  // An invalid key encodes to an empty blob.
  row.SetKey(S::kLastMessageKey, Blob(MessageKeyCodec().Encode(conversation.last_message_key)));
  return row;
}

void ConversationStorage::InsertConversationList(const ConversationList& conversations, bool replace) {
  if (IsStorageDisabled() || conversations.empty()) return;
  Value rows(Value::Type::LIST);
  for (const auto& conversation : conversations) {
    if (conversation) rows.Append(BuildRow(*conversation));
  }
  if (rows.GetList().empty()) return;
  Value params(Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceInsertSql(S::kTable, rows, replace, &params);
  InOrder()->AdvanceExecuteOne(
      sql, std::move(params),
      base::BindOnce([](int code, const std::string& message) {
        if (code != 0) {
          NEROVA_LOG(kLogError, "InsertConversationList failed, error_code:%d|error_message:%s", code,
                     message.c_str());
        }
      }),
      false);
}

void ConversationStorage::AppendUpdateStatements(const im::ConversationKey& key, const Value& fields,
                                                 std::vector<DatabaseStatement>* statements) const {
  if (!fields.is_dict()) {
    NEROVA_LOG(kLogError, "update fields is not a dictionary|conversation_key:%s", key.ToString().c_str());
    return;
  }
  Value columns = fields.Clone();
  // A receipt time only ever moves forward: a late or repeated receipt must
  // not undo a newer one.
  if (std::optional<uint64_t> receipt = columns.FindUint64Key(S::kC2CReceiptTime)) {
    statements->push_back(S::RaiseC2CReceiptTime(key, *receipt));
    columns.RemoveKey(S::kC2CReceiptTime);
  }
  if (const std::string* custom = columns.FindStringKey(S::kCustomInfo)) {
    if (!CustomDataFits(*custom, key)) columns.RemoveKey(S::kCustomInfo);
  }
  if (columns.DictEmpty()) return;
  statements->push_back(DatabaseUtil::CreateUpdateSql(S::kTable, columns, KeyCondition(key), ""));
}

void ConversationStorage::ExecuteLogged(std::vector<DatabaseStatement> statements, const char* what) {
  if (statements.empty()) return;
  InOrder()->Execute(std::move(statements),
                     base::BindOnce(
                         [](const char* what, int code, const std::string& message) {
                           if (code != 0) {
                             NEROVA_LOG(kLogError, "%s, error_code:%d|error_message:%s", what, code, message.c_str());
                           }
                         },
                         what),
                     false);
}

void ConversationStorage::UpdateConversationList(const ColumnChanges& changes) {
  if (IsStorageDisabled()) return;
  std::vector<DatabaseStatement> statements;
  for (const auto& [key, fields] : changes) AppendUpdateStatements(key, fields, &statements);
  ExecuteLogged(std::move(statements), "UpdateConversationList failed");
}

void ConversationStorage::UpdateConversation(const im::ConversationKey& key, const Value& fields) {
  if (IsStorageDisabled()) return;
  std::vector<DatabaseStatement> statements;
  AppendUpdateStatements(key, fields, &statements);
  ExecuteLogged(std::move(statements), "UpdateConversation failed");
}

void ConversationStorage::UpdateLastMessage(const im::ConversationKey& key, uint64_t unread, uint64_t active_time,
                                            uint64_t group_latest_sequence, std::vector<uint8_t> last_message_key) {
  if (IsStorageDisabled()) return;
  DatabaseStatement statement =
      S::UpdateLastMessage(key, unread, active_time, group_latest_sequence, std::move(last_message_key));
  // Joins the batch still waiting for the database thread, if any: a burst
  // of messages costs one task, not one per message.
  if (last_message_batch_ && last_message_batch_->Add(&statement)) return;
  last_message_batch_ = std::make_shared<DatabaseWriteBatch>(kLastMessageBatchLimit);
  last_message_batch_->Add(&statement);
  database_->ExecuteBatch(last_message_batch_,
                          base::BindOnce([](int code, const std::string& message) {
                            if (code != 0) {
                              NEROVA_LOG(kLogError, "UpdateLastMessage failed, error_code:%d|error_message:%s", code,
                                         message.c_str());
                            }
                          }),
                          false);
}

Database* ConversationStorage::InOrder() {
  last_message_batch_.reset();
  return database_;
}

void ConversationStorage::UpdateConversationUnreadInfo(const ConversationList& conversations) {
  if (IsStorageDisabled()) return;
  ConversationContentCodec content_codec;
  std::vector<DatabaseStatement> statements;
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    Value fields(Value::Type::DICTIONARY);
    fields.SetUint64Key(S::kMsgUnread, conversation->unread_message_count);
    fields.SetUint64Key(S::kGroupLatestSeq, conversation->group_latest_sequence);
    fields.SetUint64Key(S::kGroupReadedSeq, conversation->group_read_sequence);
    fields.SetUint64Key(S::kC2CReadedTime, conversation->c2c_read_timestamp);
    fields.SetKey(S::kContent,
                  Blob(content_codec.Encode(conversation->draft.get(), conversation->group_at_info_list)));
    fields.SetUint64Key(S::kFlag, conversation->GetConversationFlag());
    AppendUpdateStatements(conversation->GetConversationKey(), fields, &statements);
  }
  ExecuteLogged(std::move(statements), "UpdateConversationUnreadInfo failed");
}

void ConversationStorage::DeleteConversationList(const std::vector<im::ConversationKey>& keys) {
  if (IsStorageDisabled()) return;
  std::vector<DatabaseStatement> statements;
  for (const im::ConversationKey& key : keys) {
    statements.push_back(DatabaseUtil::CreateDeleteSql(S::kTable, KeyCondition(key), ""));
  }
  ExecuteLogged(std::move(statements), "DeleteConversationList failed");
}

void ConversationStorage::GetPinConversationList(ListCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", {});
  ReadConversations(S::SelectPinned(), true,
                    base::BindOnce(
                        [](ListCallback callback, int32_t code, const std::string& message, ConversationList list) {
                          if (code != 0) {
                            NEROVA_LOG(kLogError, "get top conversation list|error code:%d|error message:%s", code,
                                       message.c_str());
                            return std::move(callback).Run(code, message, {});
                          }
                          std::move(callback).Run(0, "", std::move(list));
                        },
                        std::move(callback)));
}

void ConversationStorage::ReadConversations(DatabaseStatement query, bool typed_only, ListCallback done,
                                            size_t expected_rows) {
  const size_t prepared = std::min(expected_rows, ConversationBlockPool::kMaxBlocks);
  std::vector<std::shared_ptr<im::Conversation>> ready;
  if (prepared > 0) {
    const size_t from_spare = std::min(prepared, ready_conversations_.size());
    ready.reserve(prepared);
    std::move(ready_conversations_.end() - static_cast<std::ptrdiff_t>(from_spare), ready_conversations_.end(),
              std::back_inserter(ready));
    ready_conversations_.resize(ready_conversations_.size() - from_spare);
    ConversationBlockPool::GetInstance()->MakeConversations(prepared - ready.size(), &ready);
  }
  InOrder()->Read<ConversationRowReader>(
      query.sql, std::move(query.values), std::make_unique<ConversationRowReader>(typed_only, std::move(ready)),
      base::BindOnce(&ConversationStorage::OnReadConversations, weak_factory_.GetWeakPtr(), std::move(done)), false);
  // The next read of this size finds its conversations made: making them
  // now runs while "db_thread" reads, not before the read is posted.
  if (ready_conversations_.size() < prepared) {
    ConversationBlockPool::GetInstance()->MakeConversations(prepared - ready_conversations_.size(),
                                                            &ready_conversations_);
  }
}

void ConversationStorage::OnReadConversations(ListCallback done, int code, const std::string& message,
                                              std::unique_ptr<ConversationRowReader> reader) {
  // A failed read answers no rows, not the ones stepped before the failure.
  if (code != 0 || !reader) return std::move(done).Run(code != 0 ? code : Database::kFailure, message, {});
  ConversationList list = reader->TakeConversations();
  for (auto& unused : reader->TakeUnused()) {
    if (ready_conversations_.size() >= ConversationBlockPool::kMaxBlocks) break;
    ready_conversations_.push_back(std::move(unused));
  }
  // The group names come from the group map, which only this thread reads.
  for (const auto& conversation : list) {
    if (groups_.empty()) break;
    for (uint64_t id : conversation->conversation_group_ids) {
      auto it = groups_.find(id);
      if (it != groups_.end()) conversation->conversation_group_names.insert(it->second);
    }
  }
  std::move(done).Run(0, message, std::move(list));
}
