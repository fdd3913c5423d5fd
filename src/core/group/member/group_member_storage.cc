/*
 * Translates member records to and from table rows and builds the statements that write, read and
 * search them. A write hands over its statement and returns; its outcome is seen only as a log
 * line on failure. Reads and searches are tasks kept in a map under a number: a batch method takes
 * up to 50 IDs off the task and runs one select, and the response handler gathers the rows, then
 * starts the next batch or removes the task and runs its callback. Statements carry the number,
 * not a pointer to the task, so an answer that comes after logout finds no task and stops.
 */
#include "core/group/member/group_member_storage.h"

#include <algorithm>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/info/group_info_storage.h"
#include "core/storage/database/database.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"

namespace {

constexpr char kMemberStorageFile[] = "group_member_storage";
constexpr bool kMemberStorageMainDatabase = false;
constexpr int32_t kMemberStorageInvalidParamsCode = 6017;
constexpr int32_t kMemberStorageNotFoundCode = 7011;

using MemberStorageFlag = im::GroupMemberInfoModifyParam::ModifyFlag;

void MemberStorageLogError(const char* function, const std::string& text) { Logger::Log(kLogError, kMemberStorageFile, function, 0, text); }

// The name is bound as a bare pointer and read when the statement answers, long after the caller
// returned, so pass a string literal.
DatabaseCallback MemberStorageWriteLogger(const char* what) {
  return base::BindOnce(
      [](const char* what, int code, const std::string& message) {
        if (code != 0) {
          MemberStorageLogError(what, FormatString("%s failed, error_code:%d|error_message:%s", what, code, message.c_str()));
        }
      },
      what);
}

// Builds one condition term. With a null user ID the term covers every row of the group; with one
// it narrows to a single member. Callers that want several members append one term per member to a
// list.
base::Value Term(const std::string& group_id, const std::string* user_id) {
  base::Value term(base::Value::Type::DICTIONARY);
  term.SetStringKey("group_id", group_id);
  if (user_id != nullptr) term.SetStringKey("user_id", *user_id);
  return term;
}

// Removes the returned IDs from the list, so what remains is exactly the work left for later
// batches. 120 IDs give batches of 50, 50 and 20; an empty list gives an empty batch.
std::vector<std::string> TakeBatch(std::vector<std::string>* ids) {
  const size_t count = std::min(ids->size(), GroupMemberStorage::kMaxIDsPerStatement);
  std::vector<std::string> batch(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(count));
  ids->erase(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(count));
  return batch;
}

// A column that is absent or not readable as a number leaves the field at its default. The cast
// also serves enum fields such as the receive option, and narrows without a range check.
template <typename T>
void MemberStorageReadNumber(const base::Value& row, const char* column, T* field) {
  if (std::optional<uint64_t> value = row.FindUint64Key(column)) *field = static_cast<T>(*value);
}

void MemberStorageReadText(const base::Value& row, const char* column, std::string* field) {
  if (const std::string* value = row.FindStringKey(column)) *field = *value;
}

}  // namespace

GroupMemberStorage::GroupMemberStorage(Database* database) : database_(database) {}
GroupMemberStorage::~GroupMemberStorage() = default;

// Resolved at each use, so a storage built without a database looks up the shared instance when a
// statement runs, not at construction.
Database* GroupMemberStorage::database() const {
  return database_ != nullptr ? database_ : Database::GetInstance();
}

// The engine answers the app's login before the modules' login steps: reads
// started in between are the new session's and are kept.
void GroupMemberStorage::OnLogin() {}

// Searches go too: their later batches would read the next user's table and
// their answer would reach the next session.
void GroupMemberStorage::OnLogout() {
  // Destroys the waiting callbacks without running them. The counters are not reset, so a late
  // answer to a dropped task cannot match the number of a task started by the next session.
  read_tasks_.clear();
  search_tasks_.clear();
}

// The column names here must stay in step with ParseGroupMemberInfo, which reads the same ones
// back. Note that the friend remark is stored in the column "remark". The receive option is
// widened to an unsigned number because the row has no enum type.
base::Value GroupMemberStorage::GroupMemberRow(const im::GroupMemberInfo& member) {
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetStringKey("group_id", member.group_id);
  row.SetStringKey("user_id", member.user_id);
  row.SetUint64Key("tiny_id", member.tiny_id);
  row.SetStringKey("name_card", member.name_card);
  row.SetStringKey("remark", member.friend_remark);
  row.SetStringKey("nick_name", member.nick_name);
  row.SetStringKey("face_url", member.face_url);
  row.SetUint64Key("join_time", member.join_time);
  row.SetUint64Key("shutup_time", member.shutup_time);
  row.SetUint64Key("role", member.role);
  row.SetUint64Key("message_recv_option", static_cast<uint64_t>(member.message_receive_option));
  row.SetUint64Key("message_read_sequence", member.message_read_sequence);
  row.SetUint64Key("last_update_time", member.last_update_time);
  row.SetKey("custom_info", base::Value(GroupInfoStorage::EncodeCustomInfo(member.custom_info)));
  return row;
}

im::GroupMemberInfo GroupMemberStorage::ParseGroupMemberInfo(const base::Value& row) {
  im::GroupMemberInfo member;
  MemberStorageReadText(row, "group_id", &member.group_id);
  MemberStorageReadText(row, "user_id", &member.user_id);
  MemberStorageReadNumber(row, "tiny_id", &member.tiny_id);
  MemberStorageReadText(row, "name_card", &member.name_card);
  MemberStorageReadText(row, "remark", &member.friend_remark);
  MemberStorageReadText(row, "nick_name", &member.nick_name);
  MemberStorageReadText(row, "face_url", &member.face_url);
  MemberStorageReadNumber(row, "join_time", &member.join_time);
  MemberStorageReadNumber(row, "shutup_time", &member.shutup_time);
  MemberStorageReadNumber(row, "role", &member.role);
  MemberStorageReadNumber(row, "message_recv_option", &member.message_receive_option);
  MemberStorageReadNumber(row, "message_read_sequence", &member.message_read_sequence);
  MemberStorageReadNumber(row, "last_update_time", &member.last_update_time);
  // Rows without a custom field blob leave the map of the record as constructed.
  if (const std::vector<uint8_t>* blob = row.FindBlobKey("custom_info")) {
    GroupInfoStorage::DecodeCustomInfo(*blob, &member.custom_info);
  }
  return member;
}

// ---- Writes ----

void GroupMemberStorage::InsertGroupMemberList(const std::vector<im::GroupMemberInfo>& members) {
  if (members.empty()) return;
  base::Value rows(base::Value::Type::LIST);
  // All members go into one statement, with their values collected in params.
  for (const im::GroupMemberInfo& member : members) rows.Append(GroupMemberRow(member));
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceInsertSql(DatabaseUtil::kGroupMemberInfoTable, rows, true, &params);
  database()->AdvanceExecuteOne(sql, std::move(params), MemberStorageWriteLogger("InsertGroupMemberList"), kMemberStorageMainDatabase);
}

// Removes every stored member of the group, despite the singular name: the term carries no user
// ID. Use DeleteGroupMemberList to remove chosen members.
void GroupMemberStorage::DeleteGroupMember(const std::string& group_id) {
  base::Value condition = Term(group_id, nullptr);
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceDeleteSql(DatabaseUtil::kGroupMemberInfoTable, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params), MemberStorageWriteLogger("DeleteGroupMember"), kMemberStorageMainDatabase);
}

void GroupMemberStorage::DeleteGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids) {
  // Without users the condition would be a list with no terms, and nothing would limit which rows
  // the delete names.
  if (group_id.empty() || user_ids.empty()) return;
  base::Value condition(base::Value::Type::LIST);
  for (const std::string& user_id : user_ids) condition.Append(Term(group_id, &user_id));
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceDeleteSql(DatabaseUtil::kGroupMemberInfoTable, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params), MemberStorageWriteLogger("DeleteGroupMemberList"), kMemberStorageMainDatabase);
}

void GroupMemberStorage::UpdateGroupMember(const im::GroupMemberInfoModifyParam& param) {
  const im::GroupMemberInfo& member = param.member_info;
  if (member.group_id.empty() || member.user_id.empty() || param.modify_flag == 0) return;
  const uint32_t flags = param.modify_flag;
  base::Value values(base::Value::Type::DICTIONARY);
  if (flags & MemberStorageFlag::kModifyNameCard) values.SetStringKey("name_card", member.name_card);
  if (flags & MemberStorageFlag::kModifyShutupTime) values.SetUint64Key("shutup_time", member.shutup_time);
  if (flags & MemberStorageFlag::kModifyRole) values.SetUint64Key("role", member.role);
  if (flags & MemberStorageFlag::kModifyReceiveOption) {
    values.SetUint64Key("message_recv_option", static_cast<uint64_t>(member.message_receive_option));
  }
  // The encoded fields replace the whole column, so the param must hold the full merged set.
  // Passing only the changed keys would drop the other stored ones.
  if (flags & MemberStorageFlag::kModifyCustomInfo) {
    values.SetKey("custom_info", base::Value(GroupInfoStorage::EncodeCustomInfo(member.custom_info)));
  }
  // Reached when the flags name none of the columns above; an update with nothing to set is not
  // sent.
  if (values.DictSize() == 0) return;
  UpdateGroupMember(member.group_id, member.user_id, std::move(values));
}

void GroupMemberStorage::UpdateGroupMember(const std::string& group_id, const std::string& user_id,
                                           base::Value values) {
  base::Value condition = Term(group_id, &user_id);
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceUpdateSql(DatabaseUtil::kGroupMemberInfoTable, values, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params), MemberStorageWriteLogger("UpdateGroupMember"), kMemberStorageMainDatabase);
}

void GroupMemberStorage::UpdateGroupMemberList(
    const std::map<std::string, std::map<std::string, std::string>>& columns) {
  std::vector<DatabaseStatement> statements;
  for (const auto& [user_id, values] : columns) {
    base::Value fields(base::Value::Type::DICTIONARY);
    for (const auto& [column, value] : values) fields.SetStringKey(column, value);
    // The condition names the user alone, without a group, because a nick name or face belongs to
    // the user and must change in each group's row. Each user gets a separate statement, since the
    // values differ, and all are submitted in one call.
    base::Value condition(base::Value::Type::DICTIONARY);
    condition.SetStringKey("user_id", user_id);
    statements.push_back(DatabaseUtil::CreateUpdateSql(DatabaseUtil::kGroupMemberInfoTable, fields, condition, ""));
  }
  if (statements.empty()) return;
  database()->AdvanceExecute(std::move(statements), MemberStorageWriteLogger("UpdateGroupMemberList"), kMemberStorageMainDatabase);
}

// ---- Reads ----

void GroupMemberStorage::GetGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                            MembersCallback callback) {
  // Refused input is answered before this method returns, unlike a started read, so callers must
  // be ready for their callback to run inside the call.
  if (group_id.empty() || user_ids.empty()) {
    MemberStorageLogError("GetGroupMemberList", "invalid params");
    return std::move(callback).Run(kMemberStorageInvalidParamsCode, "invalid params", {});
  }
  auto task = std::make_unique<QueryTask>();
  task->group_id = group_id;
  task->user_ids = user_ids;
  task->callback = std::move(callback);
  const uint32_t task_id = ++read_counter_;
  // The task must be in the map before ReadBatch, which finds it by number.
  read_tasks_[task_id] = std::move(task);
  ReadBatch(task_id);
}

void GroupMemberStorage::ReadBatch(uint32_t task_id) {
  auto found = read_tasks_.find(task_id);
  if (found == read_tasks_.end()) return;
  QueryTask& task = *found->second;
  base::Value condition(base::Value::Type::LIST);
  // The batch leaves the task before the select is sent, so the response handler can tell from the
  // remaining IDs alone whether more reading is needed.
  for (const std::string& user_id : TakeBatch(&task.user_ids)) condition.Append(Term(task.group_id, &user_id));
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceSelectSql(DatabaseUtil::kGroupMemberInfoTable, condition,
                                                               base::Value(), "", &params);
  database()->AdvanceSelect(sql, std::move(params),
                            base::BindOnce(&GroupMemberStorage::HandleDatabaseResponseWithGroupMemberList,
                                           weak_factory_.GetWeakPtr(), task_id),
                            kMemberStorageMainDatabase);
}

void GroupMemberStorage::HandleDatabaseResponseWithGroupMemberList(uint32_t task_id, int code,
                                                                   const std::string& message, base::Value rows) {
  auto found = read_tasks_.find(task_id);
  if (found == read_tasks_.end()) return;
  QueryTask& task = *found->second;
  // A failed batch adds no rows, but the remaining batches still run and rows already gathered are
  // kept.
  if (code != 0) {
    MemberStorageLogError("HandleDatabaseResponseWithGroupMemberList",
             FormatString("error_code:%d|error_message:%s", code, message.c_str()));
  } else if (rows.is_list()) {
    for (const base::Value& row : rows.GetList()) {
      if (row.is_dict()) task.result.push_back(ParseGroupMemberInfo(row));
    }
  }
  if (!task.user_ids.empty()) return ReadBatch(task_id);
  // The task leaves the map before its callback runs, so the callback may start another read or
  // trigger a logout without disturbing it. The local owner keeps the result alive until the
  // callback returns.
  std::unique_ptr<QueryTask> done = std::move(found->second);
  read_tasks_.erase(found);
  // Members without a row are simply absent: asking for three with one stored answers code 0 and
  // one record. Callers must compare user IDs, not positions, to find who is missing.
  if (done->result.empty()) return std::move(done->callback).Run(kMemberStorageNotFoundCode, "not found", {});
  std::move(done->callback).Run(0, "OK", done->result);
}

void GroupMemberStorage::SearchGroupMembers(const std::vector<std::string>& group_ids,
                                            const std::vector<std::string>& keywords, uint32_t mask,
                                            SearchCallback callback) {
  if (keywords.empty()) {
    MemberStorageLogError("SearchGroupMembers", "invalid params: keyword_list is empty");
    return std::move(callback).Run(kMemberStorageInvalidParamsCode, "keyword_list cannot be empty", {});
  }
  auto task = std::make_unique<SearchTask>();
  task->group_ids = group_ids;
  task->all_groups = group_ids.empty();
  task->keywords = keywords;
  task->mask = mask;
  task->callback = std::move(callback);
  const uint32_t task_id = ++search_counter_;
  search_tasks_[task_id] = std::move(task);
  SearchBatch(task_id);
}

void GroupMemberStorage::SearchBatch(uint32_t task_id) {
  auto found = search_tasks_.find(task_id);
  if (found == search_tasks_.end()) return;
  SearchTask& task = *found->second;
  // Group IDs and keywords are bound values; keywords match as literal text.
  std::string sql = std::string("select * from ") + DatabaseUtil::kGroupMemberInfoTable + " where ";
  base::Value params(base::Value::Type::LIST);
  // An empty batch here means the search was started without groups, so the group condition is
  // left out and all groups are searched. Follow-up batches run only while group IDs remain, so
  // they never lose the condition by accident.
  const std::vector<std::string> batch = TakeBatch(&task.group_ids);
  if (!batch.empty()) {
    sql += "(";
    for (size_t i = 0; i < batch.size(); ++i) {
      sql += i == 0 ? "group_id = ?" : " or group_id = ?";
      // Values are bound by position: group IDs first, then the patterns, in the same order as
      // their question marks appear in the text.
      params.Append(base::Value(batch[i]));
    }
    sql += ") and ";
  }
  sql += "(";
  bool first = true;
  const std::pair<uint32_t, const char*> columns[] = {
      {kSearchUserID, "user_id"}, {kSearchNickName, "nick_name"}, {kSearchRemark, "remark"},
      {kSearchNameCard, "name_card"}};
  // Each keyword is tried on each masked column, all joined by "or". Two keywords with mask 0x9
  // (user ID and name card) give four "like" tests and four bound patterns. Escaping keeps a "%"
  // or "_" in the keyword from acting as a wildcard; the outer "%" signs allow a match anywhere in
  // the column.
  for (const std::string& keyword : task.keywords) {
    const std::string pattern = "%" + DatabaseUtil::EscapeLikePattern(keyword) + "%";
    for (const auto& [bit, column] : columns) {
      if ((task.mask & bit) == 0) continue;
      if (!first) sql += " or ";
      first = false;
      sql += std::string(column) + " like ? escape '\\'";
      params.Append(base::Value(pattern));
    }
  }
  // No searchable column: the condition matches nothing.
  if (first) sql += "0";
  sql += ")";
  database()->AdvanceSelect(
      sql, std::move(params),
      base::BindOnce(&GroupMemberStorage::HandleGroupMembersSearchResponse, weak_factory_.GetWeakPtr(), task_id),
      kMemberStorageMainDatabase);
}

void GroupMemberStorage::HandleGroupMembersSearchResponse(uint32_t task_id, int code, const std::string& message,
                                                          base::Value rows) {
  auto found = search_tasks_.find(task_id);
  if (found == search_tasks_.end()) return;
  SearchTask& task = *found->second;
  if (code != 0) {
    MemberStorageLogError("HandleGroupMembersSearchResponse", FormatString("error_code:%d|error_message:%s", code, message.c_str()));
  } else if (rows.is_list()) {
    SearchResult batch;
    for (const base::Value& row : rows.GetList()) {
      if (!row.is_dict()) continue;
      im::GroupMemberInfo member = ParseGroupMemberInfo(row);
      // The group ID is copied as the map key before push_back moves the record away.
      batch[member.group_id].push_back(std::move(member));
    }
    // A group already in the result is left as it is. If the caller listed the same group at
    // positions 1 and 51, both batches return its rows, and emplace keeps the first set instead of
    // doubling the members.
    for (auto& [group_id, members] : batch) task.result.emplace(group_id, std::move(members));
  }
  if (!task.group_ids.empty()) return SearchBatch(task_id);
  std::unique_ptr<SearchTask> done = std::move(search_tasks_.find(task_id)->second);
  // Erased before the callback runs, for the same reason as in the read handler. An empty result
  // is still answered with code 0, unlike a read that finds no row.
  search_tasks_.erase(task_id);
  std::move(done->callback).Run(0, "OK", done->result);
}
