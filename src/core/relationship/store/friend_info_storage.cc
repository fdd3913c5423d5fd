/*
 * Reads and writes user rows while keeping requests in the order they were made. A plain read or
 * write is wrapped in a closure for InOrder, which runs it at once or queues it in edits_ behind a
 * pending edit; the private step then builds the SQL and posts it. Reads by ID or of the friends
 * stay in pending_reads_ under a number until their last batch is answered. An edit is a read, a
 * callback and a write: StartNextEdit starts the read, OnEditRead posts the write and resumes the
 * queue.
 */
#include "core/relationship/store/friend_info_storage.h"

#include <algorithm>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/relationship/store/friend_info_row.h"
#include "core/storage/database/database.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sql/database_statement.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"

namespace {

// Last argument of the database calls below, named so that they do not end in a bare false.
constexpr bool kMainDatabase = false;

// The result can be shorter than the row list, since FromRow yields nothing for a row without user
// ID and tiny ID. A value that is not a list gives no records.
std::vector<im::FriendInfo> RecordsOf(const base::Value& rows) {
  std::vector<im::FriendInfo> records;
  if (!rows.is_list()) return records;
  for (const base::Value& row : rows.GetList()) {
    if (std::optional<im::FriendInfo> info = friend_info_row::FromRow(row)) records.push_back(std::move(*info));
  }
  return records;
}

// Builds one single-key dictionary per ID: "a" and "b" become [{user_id: a}, {user_id: b}]. One
// shared dictionary would not do, as it holds the key user_id only once.
base::Value UserIDCondition(const std::vector<std::string>& user_ids) {
  base::Value list(base::Value::Type::LIST);
  for (const std::string& user_id : user_ids) {
    base::Value term(base::Value::Type::DICTIONARY);
    term.SetStringKey(friend_info_row::kUserID, user_id);
    list.Append(std::move(term));
  }
  return list;
}

// Code 0 is success and stays silent, so write callbacks can pass their answer here unchecked.
void LogFailure(const char* what, int code, const std::string& message) {
  if (code != 0) NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", what, code, message.c_str());
}

}  // namespace

FriendInfoStorage::FriendInfoStorage(Database* database) : database_(database) {}

FriendInfoStorage::~FriendInfoStorage() = default;

// Resolved at each use and not in the constructor, so the process-wide instance is first asked for
// when a statement is about to go out.
Database* FriendInfoStorage::database() const { return database_ != nullptr ? database_ : Database::GetInstance(); }

void FriendInfoStorage::GetFriendInfoList(const std::vector<std::string>& user_ids, FriendInfoListCallback callback) {
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid params");
    // This answer comes before the call returns and does not wait behind queued edits.
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid params", {});
    return;
  }
  // Behind the writes asked for before it, so the read sees them.
  InOrder(base::BindOnce(&FriendInfoStorage::ReadByIDs, weak_factory_.GetWeakPtr(), user_ids, std::move(callback)));
}

void FriendInfoStorage::GetAllFriendInfoList(FriendInfoListCallback callback) {
  InOrder(base::BindOnce(&FriendInfoStorage::ReadAll, weak_factory_.GetWeakPtr(), std::move(callback)));
}

void FriendInfoStorage::ReadByIDs(const std::vector<std::string>& user_ids, FriendInfoListCallback callback) {
  // Checked again because StartNextEdit comes here directly with an edit's IDs, which nobody has
  // checked. Without it an empty list would go out as a query with an empty condition.
  if (user_ids.empty()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid params", {});
    return;
  }
  auto request = std::make_unique<ReadRequest>();
  request->user_ids = user_ids;
  request->by_ids = true;
  request->callback = std::move(callback);
  StartRead(std::move(request));
}

void FriendInfoStorage::ReadAll(FriendInfoListCallback callback) {
  auto request = std::make_unique<ReadRequest>();
  request->callback = std::move(callback);
  StartRead(std::move(request));
}

void FriendInfoStorage::StartRead(std::unique_ptr<ReadRequest> request) {
  const uint32_t number = ++request_counter_;
  // The request must be in the map before the first batch starts, since ReadNextBatch looks it up
  // by number.
  pending_reads_[number] = std::move(request);
  ReadNextBatch(number);
}

void FriendInfoStorage::ReadNextBatch(uint32_t number) {
  auto it = pending_reads_.find(number);
  if (it == pending_reads_.end()) return;
  ReadRequest* request = it->second.get();
  base::Value condition;
  if (request->by_ids) {
    // Takes the next IDs off the front, so user_ids always holds what is still to be asked. With
    // 120 IDs the batches are 50, 50 and 20, and the list is empty once the third is sent.
    const size_t take = std::min(kIDsPerQuery, request->user_ids.size());
    std::vector<std::string> batch(std::make_move_iterator(request->user_ids.begin()),
                                   std::make_move_iterator(request->user_ids.begin() + take));
    request->user_ids.erase(request->user_ids.begin(), request->user_ids.begin() + take);
    condition = UserIDCondition(batch);
  } else {
    condition = base::Value(base::Value::Type::DICTIONARY);
    // The key becomes "relation_typeunequal" with the value 0, the condition that leaves out users
    // who are no friends.
    condition.SetIntKey(std::string(friend_info_row::kRelationType) + "unequal", 0);
  }
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceSelectSql(DatabaseUtil::kUserInfoTable, condition, base::Value(), "", &params);
  // Only the number travels with the statement. OnReadBatch finds the request again through it, so
  // no pointer into pending_reads_ has to outlive this call.
  database()->AdvanceSelect(
      sql, std::move(params),
      base::BindOnce(&FriendInfoStorage::OnReadBatch, weak_factory_.GetWeakPtr(), number), kMainDatabase);
}

void FriendInfoStorage::OnReadBatch(uint32_t number, int code, const std::string& message, base::Value rows) {
  auto it = pending_reads_.find(number);
  if (it == pending_reads_.end()) return;
  ReadRequest* request = it->second.get();
  // A failed batch is logged and adds no records; the remaining batches are still read.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  } else {
    for (im::FriendInfo& info : RecordsOf(rows)) request->records.push_back(std::move(info));
  }
  // IDs are left, so the caller is not answered yet. A read of all friends has by_ids false and
  // ends after its single statement.
  if (request->by_ids && !request->user_ids.empty()) {
    ReadNextBatch(number);
    return;
  }
  // The request leaves the map before its callback runs, so the callback can start new reads
  // without meeting a finished entry. Nothing here touches the storage's members after the
  // callback.
  std::unique_ptr<ReadRequest> done = std::move(it->second);
  pending_reads_.erase(it);
  if (!done->callback) return;
  if (done->records.empty()) {
    std::move(done->callback).Run(kNotFoundCode, "not found", {});
  } else {
    std::move(done->callback).Run(0, "OK", done->records);
  }
}

void FriendInfoStorage::SearchFriends(const std::vector<std::string>& keywords, uint32_t fields,
                                      FriendInfoListCallback callback) {
  // Without a callback nobody would see the rows, so nothing is queued. Search and OnSearch rely
  // on this and run the callback without a check.
  if (!callback) return;
  if (keywords.empty()) {
    std::move(callback).Run(kInvalidParamsCode, "empty keyword_list", {});
    return;
  }
  InOrder(base::BindOnce(&FriendInfoStorage::Search, weak_factory_.GetWeakPtr(), keywords, fields,
                         std::move(callback)));
}

void FriendInfoStorage::Search(const std::vector<std::string>& keywords, uint32_t fields,
                               FriendInfoListCallback callback) {
  // Column names are constants; each keyword is a bound pattern in which
  // its own "\", "%" and "_" match themselves.
  std::string sql = std::string("select * from ") + DatabaseUtil::kUserInfoTable + " where ";
  base::Value params(base::Value::Type::LIST);
  bool first = true;
  for (const std::string& keyword : keywords) {
    // Keywords "an" and "50%" with fields 3 give four terms joined by "or": user_id and nick_name
    // for the first, then both for the second. The bound values are "%an%" twice, then "%50\%%"
    // twice. Each term adds its "?" and its value together, which keeps the two in step.
    const std::string pattern = "%" + DatabaseUtil::EscapeLikePattern(keyword) + "%";
    for (auto [bit, column] : {std::pair{kSearchUserID, friend_info_row::kUserID},
                               std::pair{kSearchNickName, friend_info_row::kNickName},
                               std::pair{kSearchRemark, friend_info_row::kRemark}}) {
      if ((fields & bit) == 0) continue;
      if (!first) sql += " or ";
      first = false;
      sql += std::string(column) + " like ? escape '\\'";
      params.Append(pattern);
    }
  }
  // Still true only if no known bit was set, as with fields 0 or 8. The statement would then have
  // nothing between "where" and "order by".
  if (first) {
    std::move(callback).Run(kInvalidParamsCode, "search field is invalid", {});
    return;
  }
  sql += std::string(" order by ") + friend_info_row::kLastUpdateTime + " desc;";
  database()->AdvanceSelect(
      sql, std::move(params),
      base::BindOnce(&FriendInfoStorage::OnSearch, weak_factory_.GetWeakPtr(), std::move(callback)), kMainDatabase);
}

void FriendInfoStorage::OnSearch(FriendInfoListCallback callback, int code, const std::string& message,
                                 base::Value rows) {
  // Unlike a read by ID, a search passes the database's code and text on to the caller, and
  // finding nothing is 0 "OK" with an empty list.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    std::move(callback).Run(code, message, {});
    return;
  }
  std::move(callback).Run(0, "OK", RecordsOf(rows));
}

void FriendInfoStorage::InsertFriendInfo(const std::vector<im::FriendInfo>& infos) {
  if (infos.empty()) return;
  InOrder(base::BindOnce(&FriendInfoStorage::PostInsert, weak_factory_.GetWeakPtr(), infos));
}

void FriendInfoStorage::InOrder(base::OnceClosure step) {
  // Both tests are needed. While StartNextEdit walks the queue, editing_ is false although older
  // steps may still wait in edits_; running a new step at once would let it overtake them.
  if (!editing_ && edits_.empty()) {
    std::move(step).Run();
    return;
  }
  PendingEdit queued;
  // A set write marks the entry as a plain step; StartNextEdit tells it from an edit by that
  // alone.
  queued.write = std::move(step);
  edits_.push_back(std::move(queued));
}

void FriendInfoStorage::PostInsert(const std::vector<im::FriendInfo>& infos) {
  // OnEditRead comes here directly, and an edit may return no records to write.
  if (infos.empty()) return;
  base::Value rows(base::Value::Type::LIST);
  for (const im::FriendInfo& info : infos) rows.Append(friend_info_row::ToRow(info));
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceInsertSql(DatabaseUtil::kUserInfoTable, rows, true, &params);
  database()->AdvanceExecuteOne(sql, std::move(params),
                                base::BindOnce([](int code, const std::string& message) {
                                  LogFailure("InsertFriendInfo", code, message);
                                }),
                                kMainDatabase);
}

void FriendInfoStorage::EditFriendInfo(const std::vector<std::string>& user_ids, EditCallback edit) {
  if (!edit) return;
  // The empty closure in the last place marks this entry as an edit.
  edits_.push_back(PendingEdit{false, user_ids, std::move(edit), base::OnceClosure()});
  // With an edit under way the entry just waits; OnEditRead starts the queue again.
  if (!editing_) StartNextEdit();
}

void FriendInfoStorage::EditAllFriendInfo(EditCallback edit) {
  if (!edit) return;
  edits_.push_back(PendingEdit{true, {}, std::move(edit), base::OnceClosure()});
  if (!editing_) StartNextEdit();
}

// For a queue of write, edit, write, the first write goes out, the edit starts its read, and the
// second write waits until OnEditRead has posted the edit's rows.
void FriendInfoStorage::StartNextEdit() {
  editing_ = false;
  // Plain steps go out at once; an edit stops the walk until its read is
  // answered (an answer given at once walks on from inside, and this loop
  // then finds the queue as that walk left it).
  while (!editing_ && !edits_.empty()) {
    // Taken off the queue before it runs, because running it can add entries or walk the queue
    // from inside.
    PendingEdit next = std::move(edits_.front());
    edits_.pop_front();
    if (next.write) {
      std::move(next.write).Run();
      continue;
    }
    // Must be set before the read starts. An edit without IDs is answered inside ReadByIDs, and
    // the nested OnEditRead clears the flag; setting it afterwards would leave it true with no
    // answer to come, and the queue would stand still.
    editing_ = true;
    auto done = base::BindOnce(&FriendInfoStorage::OnEditRead, weak_factory_.GetWeakPtr(), std::move(next.edit));
    if (next.all) {
      ReadAll(std::move(done));
    } else {
      // The private read is used on purpose. GetFriendInfoList goes through InOrder, which would
      // queue this read behind the edit that is waiting for it.
      ReadByIDs(next.user_ids, std::move(done));
    }
  }
}

void FriendInfoStorage::OnEditRead(EditCallback edit, int32_t code, const std::string& message,
                                   const std::vector<im::FriendInfo>& rows) {
  // "Not found" is an ordinary case: the edit still runs, with no rows, and may return records for
  // new users.
  if (code != 0 && code != kNotFoundCode) LogFailure("EditFriendInfo read", code, message);
  // The write is queued on the database thread before the next edit reads.
  PostInsert(std::move(edit).Run(rows));
  StartNextEdit();
}

void FriendInfoStorage::InsertUserInfoList(const std::vector<im::UserInfo>& infos) {
  std::vector<im::FriendInfo> records;
  records.reserve(infos.size());
  for (const im::UserInfo& info : infos) {
    im::FriendInfo record;
    // Only the profile part is filled. Since whole rows are written, a stored remark or relation
    // type gives way to the default; UpdateUserInfoList changes single columns instead.
    record.SetUserInfo(info);
    records.push_back(std::move(record));
  }
  InsertFriendInfo(records);
}

void FriendInfoStorage::DeleteFriendList(const std::vector<std::string>& user_ids) {
  // An empty edit would only bring an "invalid params" read and a log line.
  if (user_ids.empty()) return;
  // An edit too: a changed friend read before the reset and written after
  // it would otherwise come back as a friend.
  EditFriendInfo(user_ids, base::BindOnce([](const std::vector<im::FriendInfo>& rows) {
    std::vector<im::FriendInfo> reset;
    reset.reserve(rows.size());
    for (im::FriendInfo row : rows) {
      row.remark.clear();
      row.add_time = 0;
      row.add_source.clear();
      row.add_wording.clear();
      // Relation type 0 takes the user out of GetAllFriendInfoList. The row itself stays, and
      // last_update_time is not touched.
      row.relation_type = 0;
      row.friend_groups.clear();
      row.friend_custom_info_number.clear();
      row.friend_custom_info_string.clear();
      reset.push_back(std::move(row));
    }
    return reset;
  }));
}

void FriendInfoStorage::UpdateUserInfoList(const std::map<std::string, std::vector<im::UserInfoItem>>& changes) {
  if (changes.empty()) return;
  InOrder(base::BindOnce(&FriendInfoStorage::PostUpdates, weak_factory_.GetWeakPtr(), changes));
}

void FriendInfoStorage::PostUpdates(const std::map<std::string, std::vector<im::UserInfoItem>>& changes) {
  std::vector<DatabaseStatement> statements;
  for (const auto& [user_id, items] : changes) {
    base::Value columns = friend_info_row::ItemsToColumns(items);
    // Items that name no column would leave an update with nothing to set, so that user gets no
    // statement.
    if (columns.DictEmpty()) continue;
    base::Value condition(base::Value::Type::DICTIONARY);
    condition.SetStringKey(friend_info_row::kUserID, user_id);
    base::Value params(base::Value::Type::LIST);
    std::string sql =
        DatabaseUtil::CreateAdvanceUpdateSql(DatabaseUtil::kUserInfoTable, columns, condition, "", &params);
    statements.emplace_back(std::move(sql), std::move(params));
  }
  if (statements.empty()) return;
  // The statements of all changed users go out in one call and share one answer, so a failure is
  // logged once.
  database()->AdvanceExecute(std::move(statements),
                             base::BindOnce([](int code, const std::string& message) {
                               LogFailure("UpdateUserInfoList", code, message);
                             }),
                             kMainDatabase);
}

void FriendInfoStorage::UpdateUserInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items) {
  UpdateUserInfoList({{user_id, items}});
}

// For callers that know a user by tiny ID. Empty items are not refused here; PostUpdateByTinyID
// drops them when no column results.
void FriendInfoStorage::UpdateUserInfo(uint64_t tiny_id, const std::vector<im::UserInfoItem>& items) {
  InOrder(base::BindOnce(&FriendInfoStorage::PostUpdateByTinyID, weak_factory_.GetWeakPtr(), tiny_id, items));
}

void FriendInfoStorage::PostUpdateByTinyID(uint64_t tiny_id, const std::vector<im::UserInfoItem>& items) {
  base::Value columns = friend_info_row::ItemsToColumns(items);
  if (columns.DictEmpty()) return;
  base::Value condition(base::Value::Type::DICTIONARY);
  condition.SetUint64Key(friend_info_row::kTinyID, tiny_id);
  base::Value params(base::Value::Type::LIST);
  const std::string sql =
      DatabaseUtil::CreateAdvanceUpdateSql(DatabaseUtil::kUserInfoTable, columns, condition, "", &params);
  database()->AdvanceExecuteOne(sql, std::move(params),
                                base::BindOnce([](int code, const std::string& message) {
                                  LogFailure("UpdateUserInfo", code, message);
                                }),
                                kMainDatabase);
}
