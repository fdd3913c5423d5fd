/*
 * Maps group records to rows of one table and runs the statements that read and change them.
 * GroupInfoRow and ParseGroupInfo are the two directions of the mapping and share the blob
 * encoders and decoders. Writes build their SQL and bound parameters, hand them to the database
 * and only log a failure. A lookup by ID is kept as a task in tasks_ and reads one batch after
 * another until no ID is left, while a search is a single statement whose callback travels with
 * it. Clearing tasks_ is what makes late batch answers harmless after logout.
 */
#include "core/group/info/group_info_storage.h"

#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/storage/database/database.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"

namespace {

constexpr char kInfoStorageFile[] = "group_info_storage";
constexpr uint32_t kMaxCustomInfoBytes = 10240;
constexpr int32_t kInfoStorageInvalidParamsCode = 6017;
// Passed as the last argument with each statement here, so reads and writes meet in the same
// database.
constexpr bool kMainDatabase = false;

using Flag = im::GroupInfoModifyParam::ModifyFlag;

void LogError(const char* function, const std::string& text) { Logger::Log(kLogError, kInfoStorageFile, function, 0, text); }

// Success stays silent; |what| serves both as the logged function name and as the start of the
// text.
void LogWriteResult(const char* what, int code, const std::string& message) {
  if (code == 0) return;
  LogError(what, FormatString("%s failed, error_code:%d|error_message:%s", what, code, message.c_str()));
}

// |what| is bound as a bare pointer and read when the statement has finished, so callers must pass
// a string that lives that long, such as a literal.
DatabaseCallback WriteLogger(const char* what) {
  return base::BindOnce([](const char* what, int code, const std::string& message) { LogWriteResult(what, code, message); },
                        what);
}

std::vector<uint8_t> Serialize(const PbFieldWriter& writer, bool check_upper_bound) {
  const uint32_t size = writer.ByteSize();
  if (size == 0 || (check_upper_bound && size > kMaxCustomInfoBytes)) {
    LogError("Encode", FormatString("invalid byte_size:%u", size));
  }
  std::vector<uint8_t> blob(size);
  // A size of 0 skips the serializer and gives an empty blob. A failed serialization is cleared as
  // well, so half-written bytes never reach a row.
  if (size != 0 && !writer.SerializeToArray(blob.data())) {
    LogError("Encode", "encode buffer failed");
    blob.clear();
  }
  return blob;
}

// Null means unreadable bytes; the decoders then leave their output as it was.
std::unique_ptr<PbFieldReader> ParseBlob(const std::vector<uint8_t>& blob) {
  auto reader = std::make_unique<PbFieldReader>();
  if (!reader->ParseFromArray(blob.data(), blob.size())) {
    LogError("Decode", "decode buffer failed");
    return nullptr;
  }
  return reader;
}

base::Value Blob(std::vector<uint8_t> bytes) { return base::Value(std::move(bytes)); }

// Integer and bool columns come back as integers; a bool written by us may
// also come back as a bool.
std::optional<uint64_t> Number(const base::Value& row, const char* column) {
  // The integer form is tried first, then a bool turned into 1 or 0. No value means that neither
  // form was found, which the callers take as "keep the default".
  if (std::optional<uint64_t> value = row.FindUint64Key(column)) return value;
  if (std::optional<bool> value = row.FindBoolKey(column)) return *value ? 1 : 0;
  return std::nullopt;
}

// Writes |field| only if the column has a number, so a missing column leaves the record's default.
// The cast also turns stored numbers back into enum values such as the approve options.
template <typename T>
void ReadNumber(const base::Value& row, const char* column, T* field) {
  if (std::optional<uint64_t> value = Number(row, column)) *field = static_cast<T>(*value);
}

// Any number other than 0 counts as true; a missing column leaves |field| alone.
void ReadBool(const base::Value& row, const char* column, bool* field) {
  if (std::optional<uint64_t> value = Number(row, column)) *field = *value != 0;
}

void ReadText(const base::Value& row, const char* column, std::string* field) {
  if (const std::string* value = row.FindStringKey(column)) *field = *value;
}

// The result points into |row|, so it must be used while the row is alive; null if there is no
// such blob.
const std::vector<uint8_t>* ReadBlob(const base::Value& row, const char* column) {
  return row.FindBlobKey(column);
}

// Each ID gets a dictionary of its own because one dictionary holds a single value per key. The
// IDs "a" and "b" become a list of two terms, {group_id: "a"} and {group_id: "b"}.
base::Value GroupIDConditions(const std::vector<std::string>& group_ids) {
  base::Value list(base::Value::Type::LIST);
  for (const std::string& group_id : group_ids) {
    base::Value term(base::Value::Type::DICTIONARY);
    term.SetStringKey("group_id", group_id);
    list.Append(std::move(term));
  }
  return list;
}

}  // namespace

GroupInfoStorage::GroupInfoStorage(Database* database) : database_(database) {}

GroupInfoStorage::~GroupInfoStorage() = default;

// A null |database_| is resolved at each call rather than in the constructor, so the storage can
// be created without touching the global instance.
Database* GroupInfoStorage::database() const { return database_ != nullptr ? database_ : Database::GetInstance(); }

// Reads started between the engine's login answer and this step belong to
// the new session and are kept; logout dropped those of the old one.
void GroupInfoStorage::OnLogin() {}

// Destroys the waiting callbacks without running them. A select already under way still answers,
// but its task ID is no longer found. The counter is not reset, so that the ID is not handed to a
// task of the next session.
void GroupInfoStorage::OnLogout() { tasks_.clear(); }

// ---- Rows ----

base::Value GroupInfoStorage::GroupInfoRow(const im::GroupInfo& info) {
  // The user's own member data has no row of its own here: it is flattened into the self_ columns
  // and ignored_unread_sequence. Column names must stay the same as in ParseGroupInfo, which skips
  // a name it does not find without an error.
  const im::GroupMemberInfo& self = info.self_member_info;
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetStringKey("group_id", info.group_id);
  row.SetStringKey("group_name", info.group_name);
  row.SetStringKey("group_type", info.group_type);
  // Stored as a number of which ParseGroupInfo tests bit 0 alone, so 1 and 3 both read back as
  // true.
  row.SetUint64Key("flag", info.is_support_topic ? 1 : 0);
  row.SetStringKey("face_url", info.face_url);
  row.SetStringKey("notification", info.notification);
  row.SetStringKey("introduction", info.introduction);
  row.SetUint64Key("create_time", info.create_time);
  row.SetStringKey("owner_userid", info.owner_user_id);
  row.SetUint64Key("owner_tinyid", info.owner_tiny_id);
  row.SetUint64Key("member_count", info.member_count);
  row.SetUint64Key("max_member_count", info.member_max_count);
  row.SetUint64Key("online_member_count", info.member_online_count);
  // Enums are stored by their numeric value, so renumbering them would change the meaning of
  // existing rows.
  row.SetUint64Key("add_option", static_cast<uint64_t>(info.apply_approve_option));
  row.SetUint64Key("approval_option", static_cast<uint64_t>(info.invite_approve_option));
  row.SetBoolKey("is_shutup_all", info.is_all_shutup);
  row.SetBoolKey("member_visible", info.is_group_member_visible);
  row.SetBoolKey("group_searchable", info.is_group_searchable);
  row.SetUint64Key("groupinfo_sequence", info.group_info_sequence);
  row.SetUint64Key("groupinfo_timestamp", info.group_info_timestamp);
  row.SetUint64Key("next_message_sequence", info.next_message_sequence);
  row.SetUint64Key("last_message_timestamp", info.last_message_timestamp);
  row.SetUint64Key("message_revoke_timestamp", info.message_revoke_timestamp);
  row.SetKey("custom_info", Blob(EncodeCustomInfo(info.custom_info)));
  row.SetStringKey("group_custom_string", info.topic_custom_string);
  row.SetStringKey("self_name_card", self.name_card);
  row.SetUint64Key("self_join_time", self.join_time);
  row.SetUint64Key("self_mute_time", self.shutup_time);
  row.SetUint64Key("self_role", self.role);
  row.SetUint64Key("self_message_recv_option", static_cast<uint64_t>(self.message_receive_option));
  row.SetUint64Key("self_message_read_sequence", self.message_read_sequence);
  // A value of 0 here is how ResetGroupInfoUpdateTime marks a row as expired.
  row.SetUint64Key("last_update_time", info.last_update_time);
  row.SetKey("ignored_unread_sequence", Blob(EncodeIgnoredUnreadSequence(self.ignored_unread_sequence)));
  return row;
}

// Fields are looked up by column name, so the column order of a "select *" does not matter.
// Columns that are missing or of another type leave the default of a fresh GroupInfo, which lets a
// partial row still give a usable record.
im::GroupInfo GroupInfoStorage::ParseGroupInfo(const base::Value& row) {
  im::GroupInfo info;
  im::GroupMemberInfo& self = info.self_member_info;
  ReadText(row, "group_id", &info.group_id);
  ReadText(row, "group_name", &info.group_name);
  ReadText(row, "group_type", &info.group_type);
  if (std::optional<uint64_t> flag = Number(row, "flag")) info.is_support_topic = (*flag & 1) != 0;
  ReadText(row, "face_url", &info.face_url);
  ReadText(row, "notification", &info.notification);
  ReadText(row, "introduction", &info.introduction);
  ReadNumber(row, "create_time", &info.create_time);
  ReadText(row, "owner_userid", &info.owner_user_id);
  ReadNumber(row, "owner_tinyid", &info.owner_tiny_id);
  ReadNumber(row, "member_count", &info.member_count);
  ReadNumber(row, "max_member_count", &info.member_max_count);
  ReadNumber(row, "online_member_count", &info.member_online_count);
  ReadNumber(row, "add_option", &info.apply_approve_option);
  ReadNumber(row, "approval_option", &info.invite_approve_option);
  ReadBool(row, "is_shutup_all", &info.is_all_shutup);
  ReadBool(row, "member_visible", &info.is_group_member_visible);
  ReadBool(row, "group_searchable", &info.is_group_searchable);
  ReadNumber(row, "groupinfo_sequence", &info.group_info_sequence);
  ReadNumber(row, "groupinfo_timestamp", &info.group_info_timestamp);
  ReadNumber(row, "next_message_sequence", &info.next_message_sequence);
  ReadNumber(row, "last_message_timestamp", &info.last_message_timestamp);
  ReadNumber(row, "message_revoke_timestamp", &info.message_revoke_timestamp);
  // An unreadable blob is logged and leaves the map empty; the rest of the row is still used.
  if (const std::vector<uint8_t>* blob = ReadBlob(row, "custom_info")) DecodeCustomInfo(*blob, &info.custom_info);
  ReadText(row, "group_custom_string", &info.topic_custom_string);
  ReadText(row, "self_name_card", &self.name_card);
  ReadNumber(row, "self_join_time", &self.join_time);
  ReadNumber(row, "self_mute_time", &self.shutup_time);
  ReadNumber(row, "self_role", &self.role);
  ReadNumber(row, "self_message_recv_option", &self.message_receive_option);
  ReadNumber(row, "self_message_read_sequence", &self.message_read_sequence);
  ReadNumber(row, "last_update_time", &info.last_update_time);
  if (const std::vector<uint8_t>* blob = ReadBlob(row, "ignored_unread_sequence")) {
    DecodeIgnoredUnreadSequence(*blob, &self.ignored_unread_sequence);
  }
  return info;
}

// ---- Blobs ----

std::vector<uint8_t> GroupInfoStorage::EncodeCustomInfo(const std::map<std::string, std::string>& custom_info) {
  // Having no entries is normal, so it returns before Serialize, which would log a size of 0 as an
  // error. DecodeCustomInfo accepts the empty blob in turn.
  if (custom_info.empty()) return {};
  PbFieldWriter writer;
  for (const auto& [key, value] : custom_info) {
    // Each pair is one nested message in repeated field 1, with the key in its field 1 and the
    // value in its field 2. Two pairs give two such messages. DecodeCustomInfo relies on these
    // numbers, and so do rows already stored.
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(1);
    entry->AddString(1, key);
    entry->AddString(2, value);
  }
  return Serialize(writer, true);
}

std::vector<uint8_t> GroupInfoStorage::EncodeIgnoredUnreadSequence(const std::set<uint64_t>& sequences) {
  if (sequences.empty()) return {};
  PbFieldWriter writer;
  // A plain repeated number in field 1, written in ascending order because the set is sorted. The
  // upper size check is for custom information and is switched off here.
  for (uint64_t sequence : sequences) writer.AddUint64(1, sequence);
  return Serialize(writer, false);
}

void GroupInfoStorage::DecodeCustomInfo(const std::vector<uint8_t>& blob,
                                        std::map<std::string, std::string>* custom_info) {
  if (blob.empty()) return;
  std::unique_ptr<PbFieldReader> reader = ParseBlob(blob);
  if (reader == nullptr) return;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    // emplace does not overwrite: if a key occurs twice in the blob, or is already in the map, the
    // earlier value stays.
    custom_info->emplace(entry->GetString(1), entry->GetString(2));
  }
}

void GroupInfoStorage::DecodeIgnoredUnreadSequence(const std::vector<uint8_t>& blob, std::set<uint64_t>* sequences) {
  if (blob.empty()) return;
  std::unique_ptr<PbFieldReader> reader = ParseBlob(blob);
  if (reader == nullptr) return;
  const uint32_t count = reader->GetRepeatedUint64Size(1);
  // Adds to what |sequences| already holds, and repeated numbers collapse in the set.
  for (uint32_t i = 0; i < count; ++i) sequences->insert(reader->GetRepeatedUint64(1, i));
}

// ---- Writes ----

void GroupInfoStorage::InsertGroupInfo(const im::GroupInfo& info) { InsertGroupInfo(std::vector<im::GroupInfo>{info}); }

void GroupInfoStorage::InsertGroupInfo(const std::vector<im::GroupInfo>& infos) {
  if (infos.empty()) return;
  base::Value rows(base::Value::Type::LIST);
  // Each row carries every column that GroupInfoRow sets, so a record filled only in part replaces
  // stored values with its defaults. For changing a few fields use UpdateGroupInfo or
  // UpdateGroupInfoFields.
  for (const im::GroupInfo& info : infos) rows.Append(GroupInfoRow(info));
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceInsertSql(DatabaseUtil::kGroupInfoTable, rows, true, &params);
  database()->AdvanceExecuteOne(sql, std::move(params), WriteLogger("InsertGroupInfo"), kMainDatabase);
}

void GroupInfoStorage::UpdateGroupInfo(const im::GroupInfoModifyParam& param) {
  const im::GroupInfo& info = param.group_info;
  if (info.group_id.empty() || param.modify_flag == 0) {
    LogError("UpdateGroupInfo", "invalid params");
    return;
  }
  // Each flag adds its own column and unflagged fields are not looked at. With the name and
  // notification flags set, the update holds just group_name and notification, whatever else
  // |info| contains.
  const uint32_t flags = param.modify_flag;
  base::Value values(base::Value::Type::DICTIONARY);
  if (flags & Flag::kModifyGroupName) values.SetStringKey("group_name", info.group_name);
  if (flags & Flag::kModifyNotification) values.SetStringKey("notification", info.notification);
  if (flags & Flag::kModifyIntroduction) values.SetStringKey("introduction", info.introduction);
  if (flags & Flag::kModifyFaceUrl) values.SetStringKey("face_url", info.face_url);
  if (flags & Flag::kModifyApplyApproveOption) {
    values.SetUint64Key("add_option", static_cast<uint64_t>(info.apply_approve_option));
  }
  if (flags & Flag::kModifyInviteApproveOption) {
    values.SetUint64Key("approval_option", static_cast<uint64_t>(info.invite_approve_option));
  }
  if (flags & Flag::kModifyMemberMaxCount) values.SetUint64Key("max_member_count", info.member_max_count);
  if (flags & Flag::kModifyMemberVisible) values.SetBoolKey("member_visible", info.is_group_member_visible);
  if (flags & Flag::kModifySearchable) values.SetBoolKey("group_searchable", info.is_group_searchable);
  if (flags & Flag::kModifyAllShutup) values.SetBoolKey("is_shutup_all", info.is_all_shutup);
  if (flags & Flag::kModifyCustomInfo) values.SetKey("custom_info", Blob(EncodeCustomInfo(info.custom_info)));
  if (flags & Flag::kModifyTopicCustomString) values.SetStringKey("group_custom_string", info.topic_custom_string);
  // A change of owner can change the user's own role too, so the three columns are written
  // together. Whoever sets this flag must fill in both owner IDs and self_member_info.role.
  if (flags & Flag::kModifyOwner) {
    values.SetStringKey("owner_userid", info.owner_user_id);
    values.SetUint64Key("owner_tinyid", info.owner_tiny_id);
    values.SetUint64Key("self_role", info.self_member_info.role);
  }
  // Flags that match no column above leave the dictionary empty, and an update without any column
  // to set must not be built.
  if (values.DictSize() == 0) return;
  UpdateGroupInfoFields(info.group_id, std::move(values));
}

// The shared end of UpdateGroupInfo and UpdateGroupReadSequence. The builder fills |params| along
// with the statement text, so the two belong together and must be passed on as a pair. Failures
// from either caller are logged as "UpdateGroupInfo".
void GroupInfoStorage::UpdateGroupInfoFields(const std::string& group_id, base::Value values) {
  base::Value condition(base::Value::Type::DICTIONARY);
  condition.SetStringKey("group_id", group_id);
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceUpdateSql(DatabaseUtil::kGroupInfoTable, values, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params), WriteLogger("UpdateGroupInfo"), kMainDatabase);
}

void GroupInfoStorage::UpdateGroupReadSequence(const std::string& group_id, uint64_t sequence,
                                               const std::set<uint64_t>& ignored_unread_sequence) {
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetUint64Key("self_message_read_sequence", sequence);
  // Replaces the stored set rather than adding to it; an empty set writes an empty blob and so
  // clears the column.
  values.SetKey("ignored_unread_sequence", Blob(EncodeIgnoredUnreadSequence(ignored_unread_sequence)));
  UpdateGroupInfoFields(group_id, std::move(values));
}

void GroupInfoStorage::UpdateGroupReadSequences(
    const std::map<std::string, uint64_t>& sequences,
    const std::map<std::string, std::set<uint64_t>>& ignored_unread_sequences) {
  if (sequences.empty()) return;
  std::vector<DatabaseStatement> statements;
  // The values differ from group to group, so each group needs its own statement, and all are
  // handed over in one Execute call. |sequences| decides which groups are written: a group found
  // only in |ignored_unread_sequences| is passed over, and one missing from it has its stored set
  // cleared.
  for (const auto& [group_id, sequence] : sequences) {
    auto ignored = ignored_unread_sequences.find(group_id);
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetUint64Key("self_message_read_sequence", sequence);
    values.SetKey("ignored_unread_sequence",
                  Blob(EncodeIgnoredUnreadSequence(ignored != ignored_unread_sequences.end() ? ignored->second
                                                                                            : std::set<uint64_t>())));
    base::Value condition(base::Value::Type::DICTIONARY);
    condition.SetStringKey("group_id", group_id);
    statements.push_back(DatabaseUtil::CreateUpdateSql(DatabaseUtil::kGroupInfoTable, values, condition, ""));
  }
  database()->Execute(std::move(statements), WriteLogger("UpdateGroupReadSequences"), kMainDatabase);
}

void GroupInfoStorage::ResetGroupInfoUpdateTime(const std::set<std::string>& group_ids) {
  if (group_ids.empty()) return;
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetUint64Key("last_update_time", 0);
  // The same value goes to all the groups, so one statement with a term for each ID is enough. The
  // set is copied into a vector because GroupIDConditions takes one.
  base::Value condition = GroupIDConditions({group_ids.begin(), group_ids.end()});
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceUpdateSql(DatabaseUtil::kGroupInfoTable, values, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params), WriteLogger("ResetGroupInfoUpdateTime"), kMainDatabase);
}

void GroupInfoStorage::DeleteGroupInfo(const std::vector<std::string>& group_ids) {
  // Returns before a condition is built, so no delete goes out without naming its groups.
  if (group_ids.empty()) return;
  base::Value condition = GroupIDConditions(group_ids);
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceDeleteSql(DatabaseUtil::kGroupInfoTable, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params), WriteLogger("DeleteGroupInfo"), kMainDatabase);
}

// ---- Reads ----

void GroupInfoStorage::GetGroupsInfo(const std::vector<std::string>& group_ids, GroupsCallback callback) {
  // The callback runs before this method returns, so the caller must be ready for that.
  if (group_ids.empty()) return std::move(callback).Run(0, "OK", {});
  auto task = std::make_unique<QueryTask>();
  task->group_ids = group_ids;
  task->callback = std::move(callback);
  // Counted up before use, so the first task is 1. The answer carries this number instead of a
  // pointer, which lets a dropped task be noticed.
  const uint32_t task_id = ++task_counter_;
  tasks_[task_id] = std::move(task);
  ReadGroupInfoBatch(task_id);
}

void GroupInfoStorage::ReadGroupInfoBatch(uint32_t task_id) {
  auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return;
  std::vector<std::string>& ids = found->second->group_ids;
  // Takes the next IDs off the front of the task, at most kMaxIDsPerSelect. With 1200 IDs the
  // batches are 500, 500 and 200.
  const size_t count = std::min(ids.size(), kMaxIDsPerSelect);
  std::vector<std::string> batch(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count));
  // Removed before the select is sent, so that when the answer arrives |group_ids| holds just the
  // IDs still to be read. That is the test for another batch.
  ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(count));
  base::Value condition = GroupIDConditions(batch);
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceSelectSql(DatabaseUtil::kGroupInfoTable, condition, base::Value(), "", &params);
  database()->AdvanceSelect(sql, std::move(params),
                            base::BindOnce(&GroupInfoStorage::HandleDatabaseResponseWithGroupInfoList,
                                           weak_factory_.GetWeakPtr(), task_id),
                            kMainDatabase);
}

void GroupInfoStorage::HandleDatabaseResponseWithGroupInfoList(uint32_t task_id, int code,
                                                               const std::string& message, base::Value rows) {
  auto found = tasks_.find(task_id);
  // The task is gone if logout came between the select and its answer.
  if (found == tasks_.end()) return;
  QueryTask& task = *found->second;
  // A failed batch does not end the task: it is logged, its groups are missing from the result and
  // the next batch is still read. The caller cannot tell such a group from one that has no row.
  if (code != 0) {
    LogError("HandleDatabaseResponseWithGroupInfoList",
             FormatString("error_code:%d|error_message:%s", code, message.c_str()));
  } else if (rows.is_list()) {
    for (const base::Value& row : rows.GetList()) {
      if (row.is_dict()) task.rows.push_back(ParseGroupInfo(row));
    }
  }
  if (!task.group_ids.empty()) return ReadGroupInfoBatch(task_id);
  // The task is taken out of the map before its callback runs, because the callback may call back
  // into this object and change tasks_. |done| keeps the rows alive during the call.
  std::unique_ptr<QueryTask> done = std::move(found->second);
  tasks_.erase(found);
  std::move(done->callback).Run(0, "OK", done->rows);
}

void GroupInfoStorage::SearchGroups(const std::vector<std::string>& keywords, uint32_t mask,
                                    GroupsCallback callback) {
  if (keywords.empty()) return std::move(callback).Run(kInfoStorageInvalidParamsCode, "empty keyword_list", {});
  // Each keyword is matched as literal text: it is bound as a pattern with
  // its wildcard characters escaped, never written into the statement.
  std::string sql = std::string("select * from ") + DatabaseUtil::kGroupInfoTable + " where ";
  base::Value params(base::Value::Type::LIST);
  bool first = true;
  for (const std::string& keyword : keywords) {
    // The outer percent signs make it a "contains" match, while those in the keyword are escaped.
    // The keyword 50% gives the pattern %50\%%, which finds names holding "50%" but not "500".
    const std::string pattern = "%" + DatabaseUtil::EscapeLikePattern(keyword) + "%";
    // Terms and parameters are added in the same pass because each question mark is filled by
    // position. Two keywords with mask 0x3 give four terms joined by "or" and four parameters, the
    // ID and name of the first keyword before those of the second.
    for (const auto& [bit, column] : {std::pair<uint32_t, const char*>{kSearchByID, "group_id"},
                                      std::pair<uint32_t, const char*>{kSearchByName, "group_name"}}) {
      if ((mask & bit) == 0) continue;
      if (!first) sql += " or ";
      first = false;
      sql += std::string(column) + " like ? escape '\\'";
      params.Append(base::Value(pattern));
    }
  }
  // |first| is still true if the mask chose no column, as with 0 or 0x4. The statement would then
  // end after "where", so it is not sent.
  if (first) return std::move(callback).Run(kInfoStorageInvalidParamsCode, "invalid search field", {});
  sql += " order by groupinfo_timestamp desc;";
  // One statement covers the whole search, so no task is needed and the callback is bound into the
  // answer itself.
  database()->AdvanceSelect(sql, std::move(params),
                            base::BindOnce(&GroupInfoStorage::HandleDatabaseSearchResponseWithGroupInfoList,
                                           weak_factory_.GetWeakPtr(), std::move(callback)),
                            kMainDatabase);
}

void GroupInfoStorage::HandleDatabaseSearchResponseWithGroupInfoList(GroupsCallback callback, int code,
                                                                     const std::string& message, base::Value rows) {
  if (code != 0) {
    LogError("HandleDatabaseSearchResponseWithGroupInfoList",
             FormatString("error_code:%d|error_message:%s", code, message.c_str()));
    // Unlike a lookup by ID, a failed search passes the database's code and message on to the
    // caller.
    return std::move(callback).Run(code, message, {});
  }
  std::vector<im::GroupInfo> infos;
  if (rows.is_list()) {
    for (const base::Value& row : rows.GetList()) {
      if (row.is_dict()) infos.push_back(ParseGroupInfo(row));
    }
  }
  std::move(callback).Run(0, "OK", infos);
}
