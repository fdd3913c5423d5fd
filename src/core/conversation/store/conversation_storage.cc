// ConversationStorage: lifecycle, the activity ordinal, whole-row writes,
// column updates, deletes, the pinned list and the row parser. The reads by
// filter, key and unread state are in conversation_storage_reads.cc, the
// conversation groups in conversation_storage_groups.cc.
#include "core/conversation/store/conversation_storage.h"

#include <algorithm>
#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/store/conversation_sql.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_key_codec.h"
#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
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
  database_->Select(S::SelectMaxActiveTime(),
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
  database_->AdvanceExecuteOne(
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
  database_->Execute(std::move(statements),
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
  std::vector<DatabaseStatement> statements;
  statements.push_back(
      S::UpdateLastMessage(key, unread, active_time, group_latest_sequence, std::move(last_message_key)));
  ExecuteLogged(std::move(statements), "UpdateLastMessage failed");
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
  database_->Select(S::SelectPinned(),
                    base::BindOnce(&ConversationStorage::OnGetPinConversationList, weak_factory_.GetWeakPtr(),
                                   std::move(callback)),
                    false);
}

void ConversationStorage::OnGetPinConversationList(ListCallback callback, int32_t code, const std::string& message,
                                                   Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "get top conversation list|error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  std::move(callback).Run(0, "", ParseRows(rows, true));
}

ConversationStorage::ConversationList ConversationStorage::ParseRows(const Value& rows, bool typed_only) const {
  ConversationList list;
  if (!rows.is_list()) return list;
  list.reserve(rows.GetList().size());
  for (const Value& row : rows.GetList()) {
    std::shared_ptr<im::Conversation> conversation = Parse(row);
    if (typed_only && conversation->conversation_type != 1 && conversation->conversation_type != 2) continue;
    list.push_back(std::move(conversation));
  }
  return list;
}

std::shared_ptr<im::Conversation> ConversationStorage::Parse(const Value& row) const {
  auto conversation = std::make_shared<im::Conversation>();
  if (!row.is_dict()) return conversation;
  if (std::optional<uint64_t> type = row.FindUint64Key(S::kType)) {
    conversation->conversation_type = static_cast<int32_t>(*type);
  } else {
    NEROVA_LOG(kLogError, "invalid conversation type");
  }
  if (const std::string* sid = row.FindStringKey(S::kSid)) {
    (conversation->conversation_type == 1 ? conversation->user_id : conversation->group_id) = *sid;
  } else {
    NEROVA_LOG(kLogError, "null conversation sid");
  }
  if (auto v = row.FindUint64Key(S::kMsgUnread)) conversation->unread_message_count = *v;
  if (auto v = row.FindUint64Key(S::kActiveTime)) {
    conversation->active_time = *v;
    std::optional<uint64_t> flag = row.FindUint64Key(S::kFlag);
    if (*v == 0 && flag && (*flag & S::kHiddenFlags) == 0) {
      NEROVA_LOG(kLogWarn, "active_time should not be 0|conversation_key:%s",
                 conversation->GetConversationKey().ToString().c_str());
    }
  }
  if (const Value::BlobStorage* key = row.FindBlobKey(S::kLastMessageKey)) {
    conversation->last_message_key = MessageKeyCodec().Decode(*key);
  }
  if (const Value::BlobStorage* content = row.FindBlobKey(S::kContent)) {
    ConversationContentCodec content_codec;
    conversation->draft = content_codec.DecodeDraftMessage(*content);
    conversation->group_at_info_list = content_codec.DecodeGroupAtInfoList(*content);
  }
  if (auto v = row.FindUint64Key(S::kGroupLatestSeq)) conversation->group_latest_sequence = *v;
  if (auto v = row.FindUint64Key(S::kGroupReadedSeq)) conversation->group_read_sequence = *v;
  if (auto v = row.FindUint64Key(S::kGroupRevokeTime)) conversation->group_revoke_timestamp = *v;
  if (auto v = row.FindUint64Key(S::kC2CReadedTime)) conversation->c2c_read_timestamp = *v;
  if (auto v = row.FindUint64Key(S::kC2CReceiptTime)) conversation->c2c_receipt_timestamp = *v;
  if (const std::string* name = row.FindStringKey(S::kGroupName)) conversation->group_name = *name;
  if (auto v = row.FindUint64Key(S::kMark)) {
    conversation->mark_value = *v;
  } else {
    NEROVA_LOG(kLogError, "null conversation mark|conversation_key:%s",
               conversation->GetConversationKey().ToString().c_str());
  }
  if (const std::string* custom = row.FindStringKey(S::kCustomInfo)) conversation->custom_data = *custom;
  if (const std::string* ids = row.FindStringKey(S::kGroupIds)) conversation->SetConversationGroupID(*ids);
  for (uint64_t id : conversation->conversation_group_ids) {
    auto it = groups_.find(id);
    if (it != groups_.end()) conversation->conversation_group_names.insert(it->second);
  }
  return conversation;
}
