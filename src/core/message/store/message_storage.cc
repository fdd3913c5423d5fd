// MessageStorage: construction, the shared helpers and every write.
#include "core/message/store/message_storage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/store/message_row_codec.h"
#include "core/message/store/message_row_reader.h"
#include "core/message/store/message_table.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

namespace mt = message_table;

namespace {

constexpr char kEncodeFailed[] = "encode message content failed";

// A write skipped (storage disabled, nothing to write) still answers its
// completion, so a caller that waits on it goes on.
void AnswerDisabled(MessageStorage::WriteCallback done) {
  if (done) std::move(done).Run(0, "");
}

uint64_t CurrentLoginTime() { return SystemConfig::GetInstance()->GetLoginTimestamp(); }

// The columns of a row dictionary, in key order.
std::vector<std::string> ColumnsOf(const base::Value& row) {
  std::vector<std::string> columns;
  for (const auto& entry : row.GetDict()) columns.push_back(entry.first);
  return columns;
}

base::Value ValuesOf(base::Value& row) {
  base::Value values(base::Value::Type::LIST);
  for (const auto& entry : row.GetDict()) values.Append(std::move(*entry.second));
  return values;
}

// The client time and random of a message ID "<sender>-<client time>-
// <random>"; false when it does not have that form.
bool ParseMessageID(const std::string& id, uint64_t* client_time, uint64_t* random) {
  const size_t last = id.rfind('-');
  if (last == std::string::npos || last == 0) return false;
  const size_t middle = id.rfind('-', last - 1);
  if (middle == std::string::npos) return false;
  auto parse = [](const char* begin, const char* end, uint64_t* out) {
    auto [ptr, ec] = std::from_chars(begin, end, *out);
    return ec == std::errc() && ptr == end && begin != end;
  };
  return parse(id.data() + middle + 1, id.data() + last, client_time) &&
         parse(id.data() + last + 1, id.data() + id.size(), random);
}

// The status a sent row takes from a copy the server gave back: sent or
// revoked (the last-message marks stand for what they are read back as);
// 0 when the copy settles nothing (still sending, failed, deleted, ...).
int32_t SettledStatus(int32_t status) {
  if (status == mt::kStatusSuccess || status == mt::kStatusNeedNotified) return mt::kStatusSuccess;
  if (status == mt::kStatusRevoked || status == mt::kStatusRevokedNeedNotified) return mt::kStatusRevoked;
  return 0;
}

// A copy of a message the user sent, with its server time: the row the
// sender wrote for it may still wait under the client time.
bool HasSentRowToSettle(const im::Message& m) {
  return m.is_message_sender && m.server_time != 0 && m.client_time != 0 &&
         (m.message_type == mt::kTypeC2C || m.message_type == mt::kTypeGroup) && SettledStatus(m.message_status) != 0;
}

// [0] moves the sender's row onto the server key; [1] removes it instead
// when a row under the server key exists already. The sender's row is the
// one a send wrote: the client time in "time", status sending or failed,
// found by its client time and random (a group row's sequence was only a
// guess, and an older C2C row may lack its sequence).
const std::array<std::string, 2>& SentRowMergeStatements() {
  static const auto* const statements = new std::array<std::string, 2>([] {
    const std::string table = mt::kTable;
    const std::string row = " where type=? and sid=? and time=? and is_self=1 and rand=? and client_time=? and status in (" +
                            std::to_string(mt::kStatusSending) + ", " + std::to_string(mt::kStatusSendFailed) + ")";
    return std::array<std::string, 2>{"update or ignore " + table + " set time=?, seq=?, status=?" + row,
                                      "delete from " + table + row + " and exists (select 1 from " + table +
                                          " where type=? and sid=? and seq=? and rand=? and time=? and is_self=1)"};
  }());
  return *statements;
}

// The values of SentRowMergeStatements for |m|, in the order of their
// placeholders.
std::array<base::Value, 2> SentRowMergeValues(const im::Message& m) {
  const std::string sid = GetConversationIDOfMessage(&m);
  auto row = [&](base::Value* values) {
    values->Append(m.message_type);
    values->Append(sid);
    values->Append(static_cast<uint64_t>(m.client_time));
    values->Append(static_cast<uint64_t>(m.random));
    values->Append(static_cast<uint64_t>(m.client_time));
  };
  std::array<base::Value, 2> values{base::Value(base::Value::Type::LIST), base::Value(base::Value::Type::LIST)};
  values[0].Append(static_cast<uint64_t>(m.server_time));
  values[0].Append(static_cast<uint64_t>(m.sequence));
  values[0].Append(SettledStatus(m.message_status));
  row(&values[0]);
  row(&values[1]);
  values[1].Append(m.message_type);
  values[1].Append(sid);
  values[1].Append(static_cast<uint64_t>(m.sequence));
  values[1].Append(static_cast<uint64_t>(m.random));
  values[1].Append(static_cast<uint64_t>(m.server_time));
  return values;
}

// A C2C message is one send of its sender, named by the sender's sequence,
// the random and the client time; the server time is only where the row
// sorts. A copy of a stored C2C message that comes with another server time
// (a server that stored a retried send twice) moves the row to that time
// instead of adding a second row. Rows still sending or failed are the
// sender's (above); deleted rows stay as they are. The lookup runs on the
// unique key's index (type, sid, seq, rand) in a subquery, and the update
// on the row's ID: an update that searched the index whose column it
// changes would first collect its rows in a temporary table, made and
// dropped for every received message even when none is found. One row at
// most is moved, as before (a second would clash with the first on the
// unique key and be ignored).
const std::string& SameC2CMessageStatement() {
  static const std::string* const statement = new std::string(
      std::string("update or ignore ") + mt::kTable + " set time=? where id=(select id from " + mt::kTable +
      " where type=? and sid=? and seq=? and rand=? and is_self=? and client_time=? and time<>? and "
      "status not in (" +
      std::to_string(mt::kStatusSending) + ", " + std::to_string(mt::kStatusSendFailed) + ", " +
      std::to_string(mt::kStatusDeleted) + ") limit 1)");
  return *statement;
}

bool HasC2CRowToMove(const im::Message& m) {
  return m.message_type == mt::kTypeC2C && m.server_time != 0 && m.client_time != 0;
}

base::Value SameC2CMessageValues(const im::Message& m) {
  // Made for every received C2C message: one allocation for the list.
  base::Value::ListStorage values;
  values.reserve(8);
  values.emplace_back(static_cast<uint64_t>(m.server_time));
  values.emplace_back(m.message_type);
  values.emplace_back(GetConversationIDOfMessage(&m));
  values.emplace_back(static_cast<uint64_t>(m.sequence));
  values.emplace_back(static_cast<uint64_t>(m.random));
  values.emplace_back(m.is_message_sender);
  values.emplace_back(static_cast<uint64_t>(m.client_time));
  values.emplace_back(static_cast<uint64_t>(m.server_time));
  return base::Value(std::move(values));
}

// The statements (a statement constant and its values) that put the row
// |m| already has under another key under its key now, to run before its
// insert; empty when there is nothing to move.
std::vector<std::pair<const std::string*, base::Value>> RowMerges(const im::Message& m) {
  std::vector<std::pair<const std::string*, base::Value>> merges;
  if (HasSentRowToSettle(m)) {
    const std::array<std::string, 2>& statements = SentRowMergeStatements();
    std::array<base::Value, 2> values = SentRowMergeValues(m);
    merges.emplace_back(&statements[0], std::move(values[0]));
    merges.emplace_back(&statements[1], std::move(values[1]));
  }
  if (HasC2CRowToMove(m)) merges.emplace_back(&SameC2CMessageStatement(), SameC2CMessageValues(m));
  return merges;
}

std::vector<DatabaseStatement> RowMergeStatements(const im::Message& m) {
  std::vector<DatabaseStatement> statements;
  for (auto& [sql, values] : RowMerges(m)) statements.emplace_back(*sql, std::move(values));
  return statements;
}

}  // namespace

MessageStorage::MessageStorage(Database* database)
    : database_(database), self_user_id_(&GetSelfUserID), login_time_(&CurrentLoginTime) {}

MessageStorage::~MessageStorage() {
  // Rows accepted are written; their completions go with this object.
  FlushInserts();
}

Database* MessageStorage::target_database() const {
  return database_ != nullptr ? database_ : Database::GetInstance();
}

Database* MessageStorage::database() {
  FlushInserts();
  return target_database();
}

bool MessageStorage::StorageDisabled() const { return UserConfig::GetInstance()->IsStorageDisabled(); }

std::string MessageStorage::SelfUserID() const { return self_user_id_ ? self_user_id_() : std::string(); }

MessageStorage::MessagePtr MessageStorage::RowToMessage(const base::Value& row) const {
  auto message = std::make_shared<im::Message>();
  MessageRowCodec::ConvertRowToMessage(row, codec_, login_time_ ? login_time_() : 0, SelfUserID(), message.get());
  return message;
}

std::unique_ptr<MessageRowReader> MessageStorage::NewRowReader() const {
  return std::make_unique<MessageRowReader>(SelfUserID(), login_time_ ? login_time_() : 0);
}

MessageStorage::Messages MessageStorage::RowsToMessages(const base::Value& rows) const {
  Messages messages;
  if (!rows.is_list()) return messages;
  messages.reserve(rows.GetList().size());
  for (const base::Value& row : rows.GetList()) messages.push_back(RowToMessage(row));
  return messages;
}

void MessageStorage::RunWrite(const char* name, const std::string& sql, base::Value values, WriteCallback done) {
  database()->AdvanceExecuteOne(sql, std::move(values),
                                base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                               std::string(name), std::move(done)),
                                true);
}

void MessageStorage::OnWriteDone(std::string name, WriteCallback done, int code, const std::string& message) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", name.c_str(), code, message.c_str());
  }
  if (done) std::move(done).Run(code, message);
}

std::string MessageStorage::InsertStatement(const std::vector<std::string>& columns, bool replace) {
  std::string names;
  std::string marks;
  std::string updates;
  for (const std::string& column : columns) {
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += column;
    marks += "?";
    // The unique key stays; every other written column takes the new value.
    // Columns the row dictionary does not name (read members, extensions,
    // reactions, a group row's receipt counts) are kept.
    if (column == mt::kType || column == mt::kSid || column == mt::kSeq || column == mt::kRand ||
        column == mt::kTime || column == mt::kIsSelf) {
      continue;
    }
    if (!updates.empty()) updates += ", ";
    updates += column + "=excluded." + column;
  }
  const std::string table = mt::kTable;
  if (!replace) return "insert or ignore into " + table + " (" + names + ") values (" + marks + ");";
  return "insert into " + table + " (" + names + ") values (" + marks + ") on conflict(" + mt::kType + ", " +
         mt::kSid + ", " + mt::kSeq + ", " + mt::kRand + ", " + mt::kTime + ", " + mt::kIsSelf +
         ") do update set " + updates + ";";
}

void MessageStorage::InsertMessage(im::Message* message, bool replace, WriteCallback done, Durability durability) {
  if (message == nullptr) return;
  InsertMessage(std::vector<im::Message*>{message}, replace, std::move(done), durability);
}

const std::string& MessageStorage::RowInsertStatement(int32_t message_type, bool replace) {
  // Two column sets (C2C rows carry read_receipt), each as an upsert and as
  // "insert or ignore": made once, not per row, and never destroyed, since
  // the process-wide engine's logic thread may still write while the
  // process runs its exit-time destructors.
  using Statements = std::array<std::array<std::string, 2>, 2>;
  static const Statements* const statements = new Statements{{
      {InsertStatement(MessageRowCodec::RowColumns(mt::kTypeGroup), false),
       InsertStatement(MessageRowCodec::RowColumns(mt::kTypeGroup), true)},
      {InsertStatement(MessageRowCodec::RowColumns(mt::kTypeC2C), false),
       InsertStatement(MessageRowCodec::RowColumns(mt::kTypeC2C), true)}}};
  return (*statements)[message_type == mt::kTypeC2C ? 1 : 0][replace ? 1 : 0];
}

void MessageStorage::InsertMessage(const std::vector<im::Message*>& messages, bool replace, WriteCallback done,
                                   Durability durability) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  // Checks made before the insert read the table before its rows land.
  WritePendingChecks();
  // A burst of inserts across many tasks is queued in slices, so the
  // database thread writes the first rows while later ones still arrive;
  // the rows of one call stay in one slice.
  if (pending_row_count_ >= kRowsPerWrite) WritePendingInserts();
  bool encode_failed = false;
  bool any_row = false;
  std::vector<size_t> units;
  for (im::Message* message : messages) {
    if (message == nullptr) continue;
    std::vector<uint8_t> content;
    if (!codec_.Encode(message, &content)) {
      NEROVA_LOG(kLogError, "InsertMessage failed, error_code:%d|error_message:%s", kInvalidParameter,
                 kEncodeFailed);
      encode_failed = true;
      continue;
    }
    const size_t unit = pending_unit_count_++;
    units.push_back(unit);
    QueueRowMerge(*message, unit);
    // C2C rows carry read_receipt and group rows do not: consecutive rows of
    // one statement share a batch, which runs the statement once per row.
    QueueRow(&RowInsertStatement(message->message_type, replace),
             MessageRowCodec::MessageToRowValues(*message, std::move(content)), unit);
    ++pending_row_count_;
    any_row = true;
  }
  if (!any_row) {
    if (done) std::move(done).Run(encode_failed ? kInvalidParameter : 0, encode_failed ? kEncodeFailed : "");
    return;
  }
  if (done) {
    pending_insert_dones_.push_back(
        PendingInsertDone{std::move(done), encode_failed, durability == Durability::kOnDisk, std::move(units)});
  }
  if (flush_posted_) return;
  if (!base::ThreadTaskRunnerHandle::IsSet()) return FlushInserts();
  flush_posted_ = true;
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&MessageStorage::FlushInserts, weak_factory_.GetWeakPtr()));
}

void MessageStorage::QueueRow(const std::string* statement, base::Value row, size_t unit) {
  if (pending_inserts_.empty() || pending_inserts_.back().statement != statement) {
    pending_inserts_.push_back(InsertBatch{statement});
  }
  pending_inserts_.back().rows.Append(std::move(row));
  pending_row_units_.push_back(unit);
}

void MessageStorage::QueueRowMerge(const im::Message& message, size_t unit) {
  for (auto& [sql, values] : RowMerges(message)) QueueRow(sql, std::move(values), unit);
}

void MessageStorage::SettleSentMessage(const im::Message& sent, WriteCallback done) {
  if (StorageDisabled() || !HasSentRowToSettle(sent)) return AnswerDisabled(std::move(done));
  std::vector<DatabaseStatement> statements = RowMergeStatements(sent);
  database()->AdvanceExecute(std::move(statements),
                             base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                            std::string("SettleSentMessage"), std::move(done)),
                             true);
}

void MessageStorage::MarkSendingMessageFailed(const im::MessageKey& key, WriteCallback done) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetIntKey(mt::kStatus, mt::kStatusSendFailed);
  base::Value condition = MessageRowCodec::KeyCondition(key);
  condition.SetIntKey(mt::kStatus, mt::kStatusSending);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceUpdateSql(mt::kTable, values, condition, "", &params);
  RunWrite("MarkSendingMessageFailed", sql, std::move(params), std::move(done));
}

void MessageStorage::CommitWrites(WriteCallback done) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  database()->Commit(true, base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                          std::string("CommitWrites"), std::move(done)));
}

void MessageStorage::FlushInserts() {
  flush_posted_ = false;
  // At most one of the two is pending.
  WritePendingChecks();
  WritePendingInserts();
}

void MessageStorage::WritePendingInserts() {
  pending_row_count_ = 0;
  if (pending_inserts_.empty()) return;
  std::vector<DatabaseConstantStatement> statements;
  statements.reserve(pending_inserts_.size());
  for (InsertBatch& batch : pending_inserts_) {
    statements.push_back(DatabaseConstantStatement{batch.statement, std::move(batch.rows)});
  }
  pending_inserts_.clear();
  std::vector<size_t> row_units = std::move(pending_row_units_);
  pending_row_units_.clear();
  const size_t unit_count = pending_unit_count_;
  pending_unit_count_ = 0;
  std::vector<PendingInsertDone> dones = std::move(pending_insert_dones_);
  pending_insert_dones_.clear();
  const bool on_disk = std::any_of(dones.begin(), dones.end(), [](const PendingInsertDone& d) { return d.on_disk; });
  Database* db = target_database();
  // Each message's rows succeed or fail on their own: one that fails
  // (a constraint, a trigger, a damaged page) leaves the others written,
  // and those are answered as written.
  if (!on_disk) {
    db->ExecuteUnits(
        std::move(statements), std::move(row_units), unit_count,
        base::BindOnce(
            [](base::WeakPtr<MessageStorage> self, std::vector<PendingInsertDone> dones, int code,
               const std::string& text, std::vector<bool> written) {
              if (self) self->OnInsertsWritten(std::move(dones), code, text, written);
            },
            weak_factory_.GetWeakPtr(), std::move(dones)),
        true);
    return;
  }
  // The commit runs on the database thread right after the rows; its
  // answer carries the rows' own result, or, when the commit lost writes,
  // its failure for every row: none of them is known to be on disk.
  struct Outcome {
    int code = 0;
    std::string text;
    std::vector<bool> written;
  };
  auto outcome = std::make_shared<Outcome>();
  db->ExecuteUnits(std::move(statements), std::move(row_units), unit_count,
                   base::BindOnce(
                       [](std::shared_ptr<Outcome> outcome, int code, const std::string& text,
                          std::vector<bool> written) {
                         outcome->code = code;
                         outcome->text = text;
                         outcome->written = std::move(written);
                       },
                       outcome),
                   true);
  db->Commit(true, base::BindOnce(
                       [](base::WeakPtr<MessageStorage> self, std::vector<PendingInsertDone> dones,
                          std::shared_ptr<Outcome> outcome, int code, const std::string& text) {
                         if (!self) return;
                         if (code != 0) {
                           outcome->code = code;
                           outcome->text = text;
                           outcome->written.assign(outcome->written.size(), false);
                         }
                         self->OnInsertsWritten(std::move(dones), outcome->code, outcome->text, outcome->written);
                       },
                       weak_factory_.GetWeakPtr(), std::move(dones), outcome));
}

void MessageStorage::OnInsertsWritten(std::vector<PendingInsertDone> dones, int code, const std::string& message,
                                      const std::vector<bool>& written) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "InsertMessage failed, error_code:%d|error_message:%s", code, message.c_str());
  }
  for (PendingInsertDone& pending : dones) {
    // An answer that never came (the database closed first) writes nothing.
    bool ok = !written.empty() || pending.units.empty();
    for (size_t unit : pending.units) ok = ok && unit < written.size() && written[unit];
    if (!ok) {
      std::move(pending.done).Run(code != 0 ? code : Database::kFailure, code != 0 ? message : "exec sql failed!");
    } else if (pending.encode_failed) {
      std::move(pending.done).Run(kInvalidParameter, kEncodeFailed);
    } else {
      std::move(pending.done).Run(0, "");
    }
  }
}

void MessageStorage::InsertConvsationLastMessage(im::Message* message, WriteCallback done) {
  if (message == nullptr || StorageDisabled()) return AnswerDisabled(std::move(done));
  std::vector<uint8_t> content;
  if (!codec_.Encode(message, &content)) {
    NEROVA_LOG(kLogError, "InsertConvsationLastMessage failed, error_code:%d|error_message:%s", kInvalidParameter,
               kEncodeFailed);
    if (done) std::move(done).Run(kInvalidParameter, kEncodeFailed);
    return;
  }
  const bool revoked = message->message_status == mt::kStatusRevoked;
  base::Value row = MessageRowCodec::MessageToRow(*message, content);
  row.SetIntKey(mt::kStatus, revoked ? mt::kStatusRevokedNeedNotified : mt::kStatusNeedNotified);

  // The row this message already has under another key (the sender's,
  // still under its client time) becomes the row of this last message.
  std::vector<DatabaseStatement> statements = RowMergeStatements(*message);
  // A row of this message that already exists is left in place.
  const std::vector<std::string> columns = ColumnsOf(row);
  statements.emplace_back(InsertStatement(columns, false), ValuesOf(row));

  if (revoked) {
    // The row of this message, found by its unique key (its stored time is
    // the client time when it has no server time): a sent or received row
    // becomes revoked, a locally deleted row stays deleted, and any other
    // (the row just inserted, or one of a last message) is marked 8.
    const std::string key = "type=? and sid=? and seq=? and rand=? and time=? and is_self=?";
    const std::string table = mt::kTable;
    const std::string sql = "update " + table + " set status = COALESCE((select ? from " + table +
                            " where status in (?, ?, ?, ?) and " + key + "), (select status from " + table +
                            " where status=? and " + key + "), ?) where " + key;
    base::Value values(base::Value::Type::LIST);
    auto add_key = [&] {
      values.Append(message->message_type);
      values.Append(GetConversationIDOfMessage(message));
      values.Append(message->sequence);
      values.Append(message->random);
      values.Append(MessageRowCodec::RowTime(*message));
      values.Append(message->is_message_sender);
    };
    values.Append(mt::kStatusRevoked);
    for (int32_t status : {mt::kStatusSending, mt::kStatusSuccess, mt::kStatusSendFailed, mt::kStatusRevoked}) {
      values.Append(status);
    }
    add_key();
    values.Append(mt::kStatusDeleted);
    add_key();
    values.Append(mt::kStatusRevokedNeedNotified);
    add_key();
    statements.emplace_back(sql, std::move(values));
  }
  if (message->message_version != 0) {
    // A modified message: its content follows the server's.
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetKey(mt::kContent, base::Value(std::move(content)));
    fields.SetStringKey(mt::kElementDescriptions, message->GetElementDescriptions());
    fields.SetUint32Key(mt::kElementTypes, message->GetElementTypes());
    base::Value condition = MessageRowCodec::KeyCondition(message->GetMessageKey());
    base::Value params(base::Value::Type::LIST);
    std::string sql = DatabaseUtil::CreateAdvanceUpdateSql(mt::kTable, fields, condition, "", &params);
    statements.emplace_back(std::move(sql), std::move(params));
  }
  if (message->message_type == mt::kTypeC2C && message->receipt_peer_read) {
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key(mt::kReadReceipt, 1);
    base::Value condition = MessageRowCodec::KeyCondition(message->GetMessageKey());
    base::Value params(base::Value::Type::LIST);
    std::string sql = DatabaseUtil::CreateAdvanceUpdateSql(mt::kTable, fields, condition, "", &params);
    statements.emplace_back(std::move(sql), std::move(params));
  }
  database()->Execute(std::move(statements),
                      base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                     std::string("InsertConvsationLastMessage"), std::move(done)),
                      true);
}

void MessageStorage::DeleteMessage(const im::MessageKey& key, WriteCallback done) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  base::Value condition = MessageRowCodec::KeyCondition(key);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceDeleteSql(mt::kTable, condition, "", &params);
  RunWrite("DeleteMessage", sql, std::move(params), std::move(done));
}

void MessageStorage::MarkMessageAsDeleted(const im::MessageKey& key, WriteCallback done) {
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetIntKey(mt::kStatus, mt::kStatusDeleted);
  UpdateMessage(key, std::move(values), std::move(done));
}

void MessageStorage::UpdateMessage(const im::MessageKey& key, base::Value values, WriteCallback done) {
  UpdateRow(key, false, std::move(values), std::move(done));
}

void MessageStorage::UpdateMessageUnlessDeleted(const im::MessageKey& key, base::Value values, WriteCallback done) {
  UpdateRow(key, true, std::move(values), std::move(done));
}

void MessageStorage::UpdateRow(const im::MessageKey& key, bool skip_deleted, base::Value values,
                               WriteCallback done) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  if (!values.is_dict() || values.DictEmpty()) {
    NEROVA_LOG(kLogError, "UpdateMessage failed, error_code:%d|error_message:%s", kInvalidParameter,
               "empty values");
    if (done) std::move(done).Run(kInvalidParameter, "empty values");
    return;
  }
  base::Value condition = MessageRowCodec::KeyCondition(key);
  if (skip_deleted) condition.SetIntKey(std::string(mt::kStatus) + "unequal", mt::kStatusDeleted);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceUpdateSql(mt::kTable, values, condition, "", &params);
  RunWrite("UpdateMessage", sql, std::move(params), std::move(done));
}

void MessageStorage::UpdateMessageList(const std::vector<im::MessageKey>& keys, const std::string& set_clause,
                                       base::Value set_values, WriteCallback done) {
  // Nothing to write is done at once, as a disabled storage answers.
  if (StorageDisabled() || keys.empty()) return AnswerDisabled(std::move(done));
  std::vector<DatabaseStatement> statements;
  for (const im::MessageKey& key : keys) {
    base::Value params = set_values.is_list() ? set_values.Clone() : base::Value(base::Value::Type::LIST);
    base::Value condition = MessageRowCodec::KeyCondition(key);
    std::string where = DatabaseUtil::CreateCondition(condition, "", &params);
    // An empty clause or condition is a builder failure: the statement stays
    // empty and the database answers the batch as failed.
    std::string sql;
    if (!set_clause.empty() && !where.empty()) sql = std::string("update ") + mt::kTable + " set " + set_clause + where;
    statements.emplace_back(std::move(sql), std::move(params));
  }
  database()->Execute(std::move(statements),
                      base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                     std::string("UpdateMessage"), std::move(done)),
                      true);
}

void MessageStorage::MarkMessagesNotAnnounced(const std::vector<im::MessageKey>& keys, WriteCallback done) {
  base::Value statuses(base::Value::Type::LIST);
  statuses.Append(mt::kStatusSuccess);
  statuses.Append(mt::kStatusNeedNotified);
  statuses.Append(mt::kStatusRevoked);
  statuses.Append(mt::kStatusRevokedNeedNotified);
  UpdateMessageList(keys, "status = case status when ? then ? when ? then ? else status end", std::move(statuses),
                    std::move(done));
}

void MessageStorage::UpdateMessageReadReceipt(const std::vector<im::MessageKey>& keys, bool read,
                                              WriteCallback done) {
  // Nothing to write is done at once, as a disabled storage answers.
  if (StorageDisabled() || keys.empty()) return AnswerDisabled(std::move(done));
  std::vector<DatabaseStatement> statements;
  for (const im::MessageKey& key : keys) {
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key(mt::kReadReceipt, read ? 1 : 0);
    base::Value condition = MessageRowCodec::KeyCondition(key);
    base::Value params(base::Value::Type::LIST);
    std::string sql = DatabaseUtil::CreateAdvanceUpdateSql(mt::kTable, fields, condition, "", &params);
    statements.emplace_back(std::move(sql), std::move(params));
  }
  database()->Execute(std::move(statements),
                      base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                     std::string("UpdateMessage"), std::move(done)),
                      true);
}

void MessageStorage::UpdateGroupMessageReadReceipt(const std::vector<im::GroupMessageReceiptInfo>& receipts,
                                                   WriteCallback done) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  std::vector<DatabaseStatement> statements;
  for (const im::GroupMessageReceiptInfo& receipt : receipts) {
    uint64_t client_time = 0;
    uint64_t random = 0;
    const bool has_id = ParseMessageID(receipt.message_id, &client_time, &random);
    if (receipt.group_id.empty() || (receipt.message_sequence == 0 && !has_id)) {
      // Sequence 0 alone would name every unsent message of the group.
      NEROVA_LOG(kLogWarn, "skip group receipt without message|%s", receipt.ToString().c_str());
      continue;
    }
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key(mt::kReadReceipt, MessageRowCodec::PackGroupReceipt(receipt.read_count, receipt.unread_count));
    base::Value condition(base::Value::Type::DICTIONARY);
    condition.SetUint64Key(mt::kSeq, receipt.message_sequence);
    condition.SetStringKey(mt::kSid, receipt.group_id);
    condition.SetIntKey(mt::kType, mt::kTypeGroup);
    if (has_id) {
      condition.SetUint32Key(mt::kClientTime, static_cast<uint32_t>(client_time));
      condition.SetUint64Key(mt::kRand, random);
    }
    base::Value params(base::Value::Type::LIST);
    std::string sql = DatabaseUtil::CreateAdvanceUpdateSql(mt::kTable, fields, condition, "", &params);
    statements.emplace_back(std::move(sql), std::move(params));
  }
  if (statements.empty()) {
    if (done) std::move(done).Run(0, "");
    return;
  }
  database()->Execute(std::move(statements),
                      base::BindOnce(&MessageStorage::OnWriteDone, weak_factory_.GetWeakPtr(),
                                     std::string("UpdateMessage"), std::move(done)),
                      true);
}

void MessageStorage::ClearLocalHistoryMessage(const im::ConversationKey& conversation, uint64_t begin_time,
                                              uint64_t end_time, bool release_space, WriteCallback done) {
  if (StorageDisabled()) return AnswerDisabled(std::move(done));
  const int32_t type = conversation.conversation_type;
  if ((type != mt::kTypeC2C && type != mt::kTypeGroup) || conversation.conversation_id.empty()) {
    // Never the whole table because a key was left empty.
    NEROVA_LOG(kLogError, "ClearLocalHistoryMessage failed, error_code:%d|error_message:%s|conversation:%s",
               kInvalidParameter, "invalid conversation", conversation.ToString().c_str());
    if (done) std::move(done).Run(kInvalidParameter, "invalid conversation");
    return;
  }
  base::Value condition(base::Value::Type::DICTIONARY);
  condition.SetIntKey(mt::kType, type);
  condition.SetStringKey(mt::kSid, conversation.conversation_id);
  if (begin_time != 0) condition.SetUint64Key(std::string(mt::kTime) + "greate_and_equal", begin_time);
  if (end_time != 0) condition.SetUint64Key(std::string(mt::kTime) + "less_and_equal", end_time);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceDeleteSql(mt::kTable, condition, "", &params);
  RunWrite("ClearLocalHistoryMessage", sql, std::move(params), std::move(done));
  // Queued after the delete, so it runs after it.
  if (release_space) database()->ReleaseDatabaseSpace(true);
}
