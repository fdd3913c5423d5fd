// MessageStorage: existence, single messages, key lists, history pages and
// last messages.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/store/message_row_codec.h"
#include "core/message/store/message_row_reader.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_table.h"
#include "core/storage/database/database.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace mt = message_table;

namespace {

// 2^63 - 1, the largest signed 64-bit integer. As a mask it clears the top bit, so a bound
// position cannot turn negative when the database compares it as signed; as a value it serves as
// "after every row".
constexpr uint64_t kLow63Bits = (uint64_t{1} << 63) - 1;
constexpr uint64_t kMaxGroupSequence = 0xFFFFFFFFull;

// Turns an older page's statement into a newer page's: "<?" becomes ">?"
// and "desc" becomes "asc".
std::string TowardsNewer(std::string sql) {
  // Only a "<" directly before "?" is turned, so "<=?" stays as it is. For example "seq<? order by
  // seq desc" becomes "seq>? order by seq asc". Comparison and order must turn together, or the
  // limit would cut the page at the wrong end.
  for (size_t pos = 0; (pos = sql.find("<?", pos)) != std::string::npos; pos += 2) sql[pos] = '>';
  // The position need not advance here, because the " asc" put in holds no " desc" that could be
  // found again.
  for (size_t pos = 0; (pos = sql.find(" desc", pos)) != std::string::npos;) sql.replace(pos, 5, " asc");
  return sql;
}

}  // namespace

// Queues the check instead of running it. With storage disabled the answer comes at once as code 0
// and "does not exist", so a caller cannot tell that case from a real miss by the code.
void MessageStorage::IsMessageExist(const im::MessageKey& key, ExistCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", false);
  // Rows queued before the check are written before it is read; the check
  // waits for the end of the task with the others made in it.
  WritePendingInserts();
  pending_checks_.push_back(PendingExistCheck{key, std::move(callback)});
  // One posted FlushInserts serves everything queued until it runs, so a second check in the same
  // task only joins the list.
  if (flush_posted_) return;
  // Without a task runner on this thread nothing could be posted, so the flush runs right here.
  if (!base::ThreadTaskRunnerHandle::IsSet()) return FlushInserts();
  flush_posted_ = true;
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&MessageStorage::FlushInserts, weak_factory_.GetWeakPtr()));
}

// Answers all queued checks with as few statements as kKeysPerBatch allows. The statements share
// one Answers object, which the bound callbacks keep alive; they hold no pointer to the storage
// itself. A failed statement affects only the checks of its own batch.
void MessageStorage::WritePendingChecks() {
  if (pending_checks_.empty()) return;
  // Every check of the list is answered in one task, after the last
  // statement's answer: the messages checked together go on together (their
  // rows are then written in one transaction).
  struct Answers {
    std::vector<PendingExistCheck> checks;
    std::vector<bool> exists;
    // Each statement's code and text, for the checks it answers.
    std::vector<std::pair<int, std::string>> results;
    size_t outstanding = 0;
  };
  auto answers = std::make_shared<Answers>();
  // The list is taken over and emptied before any callback runs, so a callback that queues another
  // check adds to the next round and not to the list being walked.
  answers->checks = std::move(pending_checks_);
  pending_checks_.clear();
  const size_t count = answers->checks.size();
  answers->exists.assign(count, false);
  // Rounded up: with 100 keys per batch, 250 checks would need (250 + 99) / 100 = 3 statements.
  // The count is set in full before the first statement goes out, so an early answer cannot bring
  // it to zero while others are still to be sent.
  answers->outstanding = (count + kKeysPerBatch - 1) / kKeysPerBatch;
  answers->results.resize(answers->outstanding);
  Database* db = target_database();
  for (size_t begin = 0; begin < count; begin += kKeysPerBatch) {
    const size_t end = std::min(count, begin + kKeysPerBatch);
    // The keys as a table of (index, key columns); a key counts as stored
    // when a row matches it as "select count(*)" of the single check would,
    // rows kept only as a conversation's last message aside. The look-up of
    // each key runs on the table's unique key.
    std::string sql = "select v.column1 as k from (values ";
    base::Value values(base::Value::Type::LIST);
    for (size_t i = begin; i < end; ++i) {
      const im::MessageKey& key = answers->checks[i].key;
      if (i != begin) sql += ", ";
      sql += '(';
      // The index is counted from the start of the batch and written as a literal; the five key
      // columns are bound. A key queued twice gets two indexes and so two answers.
      sql += std::to_string(i - begin);
      sql += ", ?, ?, ?, ?, ?)";
      values.Append(key.message_type);
      values.Append(GetConversationIDOfMessageKey(key));
      values.Append(key.sequence);
      values.Append(key.random);
      values.Append(static_cast<uint32_t>(key.client_time));
    }
    // "exists" yields at most one row per key however many rows match. The two statuses bound last
    // are the only ones left out, so a row in any other status counts as stored.
    sql += ") v where exists (select 1 from ";
    sql += mt::kTable;
    sql += " m where m.type = v.column2 and m.sid = v.column3 and m.seq = v.column4 and m.rand = v.column5"
           " and m.client_time = v.column6 and m.status not in (?, ?))";
    values.Append(mt::kStatusNeedNotified);
    values.Append(mt::kStatusRevokedNeedNotified);
    db->AdvanceSelect(
        sql, std::move(values),
        base::BindOnce(
            [](std::shared_ptr<Answers> answers, size_t batch, size_t begin, size_t end, int code,
               const std::string& message, base::Value rows) {
              answers->results[batch] = {code, message};
              if (code != 0) {
                NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", "IsMessageExist", code,
                           message.c_str());
              } else if (rows.is_list()) {
                for (const base::Value& row : rows.GetList()) {
                  if (!row.is_dict()) continue;
                  const std::optional<uint64_t> k = row.FindUint64Key("k");
                  // Maps the batch index back to the whole list: in a batch that begins at 100, k
                  // = 3 marks check 103. The bound keeps an unexpected k from writing outside this
                  // batch's range.
                  if (k && *k < end - begin) answers->exists[begin + *k] = true;
                }
              }
              // Answers may arrive in any order; the one that brings the count to zero runs the
              // callbacks of all batches, in the order the checks were queued.
              if (--answers->outstanding != 0) return;
              for (size_t i = 0; i < answers->checks.size(); ++i) {
                // Check i belongs to statement i / kKeysPerBatch, the same split as in the loop
                // that built them. A check whose statement failed gets that code and text, with
                // false for existence.
                const std::pair<int, std::string>& result = answers->results[i / kKeysPerBatch];
                std::move(answers->checks[i].callback)
                    .Run(result.first, result.second, result.first == 0 && answers->exists[i]);
              }
            },
            answers, begin / kKeysPerBatch, begin, end),
        true);
  }
}

// Reads the row matching the full key. Code 0 does not promise a message: with storage disabled it
// comes with a null pointer, while a missing row gives kNotFound.
void MessageStorage::GetMessage(const im::MessageKey& key, MessageCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", nullptr);
  base::Value condition = MessageRowCodec::KeyCondition(key);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(mt::kTable, condition, base::Value(), "", &params);
  RunMessageQuery("GetMessage", sql, std::move(params), std::move(callback));
}

// Shared end of the single-message reads. |name| is held as a bare pointer until the answer
// arrives and is used for logging, so pass a string literal. The answer is bound to a weak
// pointer: once the storage is destroyed, |callback| is dropped without being run.
void MessageStorage::RunMessageQuery(const char* name, const std::string& sql, base::Value values,
                                     MessageCallback callback) {
  database()->Read(sql, std::move(values), NewRowReader(),
                   base::BindOnce(&MessageStorage::HandleDatabaseResponseWithMessage, weak_factory_.GetWeakPtr(),
                                  name, std::move(callback)),
                   true);
}

void MessageStorage::HandleDatabaseResponseWithMessage(const char* name, MessageCallback callback, int code,
                                                       const std::string& message,
                                                       std::unique_ptr<MessageRowReader> reader) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", name, code, message.c_str());
    return std::move(callback).Run(code, message, nullptr);
  }
  Messages rows = reader ? reader->TakeMessages() : Messages();
  if (rows.empty()) return std::move(callback).Run(kNotFound, "not found", nullptr);
  // Only the first row counts, so a query that can match several has to put the wanted one first,
  // as the last-message queries do with their order and limit.
  MessagePtr result = std::move(rows.front());
  // The caller is answered after the user ID conversion, not before. The bound |result| points to
  // the same message as the list given to the conversion, which is why the list handed back can be
  // ignored.
  ConvertMessageUserIDToTinyID(
      {result}, base::BindOnce(
                    [](MessageCallback callback, MessagePtr result, const MessageList&) {
                      std::move(callback).Run(0, "", std::move(result));
                    },
                    std::move(callback), result));
}

// The last message of a one-to-one conversation is the one with the highest time; sequence and
// random decide between rows of the same second. An empty conversation makes max(time) null, which
// equals nothing, so the answer is kNotFound.
void MessageStorage::GetC2CLastMessage(const std::string& peer, MessageCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", nullptr);
  // The outer query repeats the conditions because another conversation, or a row ruled out here,
  // may have the same time. "flag&1==0" keeps rows whose lowest flag bit is clear: in SQLite "&"
  // binds tighter than "==", unlike in C++. The string is created once and never destroyed, so no
  // exit-time destructor can pull it away.
  static const std::string& sql = *new std::string(
      "select * from message where time=(select max(time) from message where type=? and sid=? and status!=4 and "
      "(flag&1==0)) and type=? and sid=? and status!=4 and (flag&1==0) order by seq desc, rand desc limit 1;");
  // Type and conversation are bound twice, once for the inner and once for the outer query, in the
  // order of the placeholders.
  base::Value values(base::Value::Type::LIST);
  values.Append(static_cast<uint32_t>(mt::kTypeC2C));
  values.Append(peer);
  values.Append(static_cast<uint32_t>(mt::kTypeC2C));
  values.Append(peer);
  RunMessageQuery("GetC2CLastMessage", sql, std::move(values), std::move(callback));
}

// Group messages are ranked by sequence, not by time as in GetC2CLastMessage: a row with sequence
// 12 wins over one with sequence 11 even if its time is earlier. Time and random only settle rows
// sharing the highest sequence.
void MessageStorage::GetGroupLastMessage(const std::string& group_id, MessageCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", nullptr);
  static const std::string& sql = *new std::string(
      "select * from message where seq=(select max(seq) from message where type=? and sid=? and status!=4 and "
      "(flag&1==0)) and type=? and sid=? and status!=4 and (flag&1==0) order by time desc, rand desc limit 1;");
  base::Value values(base::Value::Type::LIST);
  values.Append(static_cast<uint32_t>(mt::kTypeGroup));
  values.Append(group_id);
  values.Append(static_cast<uint32_t>(mt::kTypeGroup));
  values.Append(group_id);
  RunMessageQuery("GetGroupLastMessage", sql, std::move(values), std::move(callback));
}

// ---- Batched reads ----

void MessageStorage::GetMessageListByKeys(const std::vector<im::MessageKey>& keys, MessageListCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  if (keys.empty()) return std::move(callback).Run(kInvalidParameter, "empty message_key_list", {});
  StartListTask(GetMessageListTask::kByMessageKey, keys, std::move(callback));
}

// Matches on sender, random and client time alone. The conversation in the keys is ignored, so a
// row is found in whichever conversation it lies.
void MessageStorage::GetMessageListByMessageIDKeys(const std::vector<im::MessageKey>& keys,
                                                   MessageListCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  if (keys.empty()) return std::move(callback).Run(kInvalidParameter, "empty message_key_list", {});
  StartListTask(GetMessageListTask::kByMessageIDParts, keys, std::move(callback));
}

void MessageStorage::GetMessageListByLocators(const std::vector<im::MessageLocator>& locators,
                                              MessageListCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  if (locators.empty()) return std::move(callback).Run(kInvalidParameter, "empty message_locator_list", {});
  std::vector<im::MessageKey> keys;
  keys.reserve(locators.size());
  // Locators travel as message keys so that all three list reads can share one task; the kind
  // tells which key fields become conditions.
  for (const im::MessageLocator& locator : locators) keys.push_back(locator.ToMessageKey());
  StartListTask(GetMessageListTask::kByLocator, std::move(keys), std::move(callback));
}

void MessageStorage::StartListTask(uint32_t kind, std::vector<im::MessageKey> keys, MessageListCallback callback) {
  auto task = std::make_unique<GetMessageListTask>();
  task->kind = kind;
  task->pending.assign(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
  task->callback = std::move(callback);
  const uint32_t task_id = ++last_task_id_;
  // The task must be in the map before the first batch starts, since InternalGetMessageList finds
  // it by its ID. Answers carry the ID too and not a pointer, so one for a task already erased is
  // simply ignored.
  tasks_[task_id] = std::move(task);
  InternalGetMessageList(task_id);
}

// Sends one batch of the task. HandleGetMessageList calls it again while keys are pending, so the
// batches run one after another: with 100 keys per batch, 250 keys would take three reads of 100,
// 100 and 50.
void MessageStorage::InternalGetMessageList(uint32_t task_id) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end()) return;
  GetMessageListTask* task = it->second.get();
  base::Value conditions(base::Value::Type::LIST);
  for (size_t i = 0; i < kKeysPerBatch && !task->pending.empty(); ++i) {
    im::MessageKey key = std::move(task->pending.front());
    // Keys leave the queue as they are turned into conditions; an empty queue is how
    // HandleGetMessageList knows that the last batch has been read.
    task->pending.pop_front();
    base::Value condition(base::Value::Type::DICTIONARY);
    switch (task->kind) {
      case GetMessageListTask::kByMessageKey:
        condition = MessageRowCodec::KeyCondition(key);
        break;
      case GetMessageListTask::kByMessageIDParts:
        condition.SetStringKey(mt::kSender, key.sender_user_id);
        condition.SetUint64Key(mt::kRand, key.random);
        condition.SetUint32Key(mt::kClientTime, static_cast<uint32_t>(key.client_time));
        break;
      case GetMessageListTask::kByLocator:
        condition.SetIntKey(mt::kType, key.message_type);
        condition.SetStringKey(mt::kSid, GetConversationIDOfMessageKey(key));
        condition.SetBoolKey(mt::kIsSelf, key.is_message_sender);
        // A locator is compared with the server time column, whereas the message ID parts above
        // use the client time.
        condition.SetUint32Key(mt::kTime, static_cast<uint32_t>(key.server_time));
        condition.SetUint64Key(mt::kSeq, key.sequence);
        condition.SetUint64Key(mt::kRand, key.random);
        break;
      default:
        NEROVA_LOG(kLogError, "Unexpected here!!!");
        continue;
    }
    conditions.Append(std::move(condition));
  }
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(mt::kTable, conditions, base::Value(), "", &params);
  database()->Read(sql, std::move(params), NewRowReader(),
                   base::BindOnce(&MessageStorage::HandleGetMessageList, weak_factory_.GetWeakPtr(), task_id), true);
}

// Collects the rows of one batch, then either starts the next batch or finishes the task. Keys
// without a row are not reported: the list may be shorter than the keys, and an empty one still
// comes with code 0. Rows are in the order the reads returned them, so callers must match them by
// key and not by position.
void MessageStorage::HandleGetMessageList(uint32_t task_id, int code, const std::string& message,
                                          std::unique_ptr<MessageRowReader> reader) {
  auto it = tasks_.find(task_id);
  if (it == tasks_.end()) return;
  if (code != 0) {
    // The answer names the failure instead of a partial list.
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    std::unique_ptr<GetMessageListTask> task = std::move(it->second);
    // The task is out of the map before its callback runs, so a callback that starts another list
    // read cannot disturb it. Rows of earlier batches are dropped with it.
    tasks_.erase(it);
    return std::move(task->callback).Run(code, message, {});
  }
  GetMessageListTask* task = it->second.get();
  if (reader) {
    for (MessagePtr& found : reader->TakeMessages()) task->results.push_back(std::move(found));
  }
  if (!task->pending.empty()) return InternalGetMessageList(task_id);
  std::unique_ptr<GetMessageListTask> done = std::move(it->second);
  tasks_.erase(it);
  Messages results = done->results;
  ConvertMessageUserIDToTinyID(
      results, base::BindOnce(
                   [](MessageListCallback callback, Messages results, const MessageList&) {
                     std::move(callback).Run(0, "OK", std::move(results));
                   },
                   std::move(done->callback), results));
}

// ---- History pages ----

void MessageStorage::RunPageQuery(const char* name, const std::string& sql, base::Value values,
                                  MessageListCallback callback) {
  database()->Read(sql, std::move(values), NewRowReader(),
                   base::BindOnce(&MessageStorage::HandleDatabaseResponseWithMessageList, weak_factory_.GetWeakPtr(),
                                  name, std::move(callback)),
                   true);
}

void MessageStorage::HandleDatabaseResponseWithMessageList(const char* name, MessageListCallback callback, int code,
                                                           const std::string& message,
                                                           std::unique_ptr<MessageRowReader> reader) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", name, code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  Messages messages = reader ? reader->TakeMessages() : Messages();
  // A page without rows is kNotFound, not an empty success. Callers that page until the end have
  // to take this code as the end and not as a failure.
  if (messages.empty()) return std::move(callback).Run(kNotFound, "not found", {});
  ConvertMessageUserIDToTinyID(
      messages, base::BindOnce(
                    [](MessageListCallback callback, Messages messages, const MessageList&) {
                      std::move(callback).Run(0, "OK", std::move(messages));
                    },
                    std::move(callback), messages));
}

// Pages through a conversation in the order (time, sequence, random), starting just beyond a
// cursor made of these three values. An older page comes newest first, a newer page oldest first.
// A time range, if given, limits the rows, and it supplies the starting time only when there is no
// position.
void MessageStorage::GetC2CHistoryMessageList(const std::string& peer, const im::MessageListGetOption& option,
                                              MessageListCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  if (peer.empty() || option.count == 0) return std::move(callback).Run(kInvalidParameter, "invalid params", {});
  const uint64_t now = GetServerTimeSeconds();
  uint64_t begin = 0;
  uint64_t end = 0;
  option.GetTimeRangeSpecified(now, &begin, &end);
  // Without a position an older page starts at the newest end, not at this
  // client's idea of the server time: a message the server stamped a little
  // ahead of it (the offset is kept in whole seconds) belongs on that page.
  uint64_t time = option.to_older_message ? kLow63Bits : now;
  // The comparison with the cursor is strict, so the open parts take the extreme value for the
  // direction. With an older page from time 1000, a row (1000, 5, 7) passes because 5 is below the
  // maximum; a 0 here would lose the rows of that second.
  uint64_t sequence = option.to_older_message ? kLow63Bits : 0;
  uint64_t random = sequence;
  if (option.from_position) {
    const im::MessageKey& position = *option.from_position;
    // A position without a server time falls back on its client time.
    time = position.server_time != 0 ? position.server_time : position.client_time;
    sequence = position.sequence;
    random = position.random;
  } else if (option.IsTimeRangeSpecified()) {
    time = option.to_older_message ? end : begin;
  }
  time &= kLow63Bits;
  sequence &= kLow63Bits;
  random &= kLow63Bits;
  // The page lies on the far side of the position's time: saying so in the
  // range lets the index start at the position instead of at an end.
  if (option.to_older_message) {
    // With a range of 100 to 900 and a position at 500, an older page searches 100 to 500 and a
    // newer one 500 to 900. The position's own second stays inside because rows of that second may
    // still lie beyond the cursor.
    end = std::min(end, time);
  } else {
    begin = std::max(begin, time);
  }

  std::string sql = "select * from message where type=? and sid=? and status!=? and time<=? and time>=? ";
  base::Value values(base::Value::Type::LIST);
  values.Append(static_cast<uint32_t>(mt::kTypeC2C));
  values.Append(peer);
  values.Append(mt::kStatusDeleted);
  // The end is bound before the beginning, as "time<=?" stands first in the statement.
  values.Append(end);
  values.Append(begin);
  // A row passes if it holds at least one of the wanted element types. A zero mask adds no
  // condition, as "&0" would match no row at all.
  if (const uint32_t mask = MessageRowCodec::ElementTypeMask(option.message_type_list)) {
    sql += "and element_types&?!=0 ";
    values.Append(mask);
  }
  // Compares the triple part by part. With the cursor (500, 7, 3), rows (499, 9, 9), (500, 6, 9)
  // and (500, 7, 2) are older and pass, while (500, 7, 3) does not, so the message at the position
  // is not repeated.
  std::string page =
      "and (time<? or (time=? and seq<?) or (time=? and seq=? and rand<?)) order by time desc, seq desc, rand desc "
      "limit ?";
  // Follows the placeholders: time; time, sequence; time, sequence, random. The count comes after
  // them for the limit.
  for (uint64_t value : {time, time, sequence, time, sequence, random}) values.Append(value);
  values.Append(option.count);
  sql += option.to_older_message ? page : TowardsNewer(page);
  RunPageQuery("GetC2CHistoryMessageList", sql, std::move(values), std::move(callback));
}

// Pages through a group in the order (sequence, time, random). A time range only limits the rows
// here; unlike in the one-to-one page it never moves the cursor.
void MessageStorage::GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                                MessageListCallback callback) {
  if (option.GetMessageListFetchType() == im::MessageListGetOption::kFetchBySequences) {
    // Handed over before the callback is checked, because the called method does its own checks.
    // The option's count plays no part on this path.
    return GetGroupHistoryMessageListBySequences(group_id, option.sequence_list, std::move(callback));
  }
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  if (group_id.empty() || option.count == 0) {
    return std::move(callback).Run(kInvalidParameter, "invalid params", {});
  }
  const uint64_t now = GetServerTimeSeconds();
  uint64_t begin = 0;
  uint64_t end = 0;
  option.GetTimeRangeSpecified(now, &begin, &end);
  const bool sequence_only = option.IsFromPositionSpecifiedSequenceOnly();
  uint64_t sequence = 0;
  uint64_t time = 0;
  uint64_t random = 0;
  if (option.from_position) {
    const im::MessageKey& position = *option.from_position;
    sequence = position.sequence;
    // With a position that gives only a sequence, time and random stay 0 and are not bound at all.
    if (!sequence_only) {
      time = position.server_time != 0 ? position.server_time : position.client_time;
      random = position.random;
    }
  } else if (option.to_older_message) {
    sequence = kMaxGroupSequence;
    // Sequence decides first, so for a row below the starting sequence the cursor's time has no
    // effect; only the time range can still rule it out.
    time = now;
    random = kMaxGroupSequence;
  }
  // Without a position a newer page starts at the oldest end (0, 0, 0).
  sequence &= kLow63Bits;
  time &= kLow63Bits;
  random &= kLow63Bits;

  std::string sql = "select * from message where type=? and sid=? and status!=? and time<=? and time>=? ";
  base::Value values(base::Value::Type::LIST);
  values.Append(static_cast<uint32_t>(mt::kTypeGroup));
  values.Append(group_id);
  values.Append(mt::kStatusDeleted);
  values.Append(end);
  values.Append(begin);
  if (const uint32_t mask = MessageRowCodec::ElementTypeMask(option.message_type_list)) {
    sql += "and element_types&?!=0 ";
    values.Append(mask);
  }
  std::string page;
  if (sequence_only) {
    // All rows with the given sequence are skipped, whatever their time: from sequence 50 an older
    // page begins at 49 or below, a newer one at 51 or above.
    page = "and seq<? order by seq desc, time desc, rand desc limit ?";
    values.Append(sequence);
  } else {
    // The redundant bound on seq lets the index start at the position.
    sql += option.to_older_message ? "and seq<=? " : "and seq>=? ";
    values.Append(sequence);
    page =
        "and (seq<? or (seq=? and time<?) or (seq=? and time=? and rand<?)) order by seq desc, time desc, rand desc "
        "limit ?";
    // Follows the placeholders: sequence; sequence, time; sequence, time, random. The bound on seq
    // above has already taken its own value.
    for (uint64_t value : {sequence, sequence, time, sequence, time, random}) values.Append(value);
  }
  values.Append(option.count);
  sql += option.to_older_message ? page : TowardsNewer(page);
  RunPageQuery("GetGroupHistoryMessageList", sql, std::move(values), std::move(callback));
}

// Reads the given sequences in a single statement with three bound values plus one per sequence.
// There is no order and no limit: callers must sort the result themselves, a sequence listed twice
// does not repeat its rows, and missing ones are left out silently.
void MessageStorage::GetGroupHistoryMessageListBySequences(const std::string& group_id,
                                                           const std::vector<uint64_t>& sequences,
                                                           MessageListCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  if (group_id.empty() || sequences.empty()) return std::move(callback).Run(kInvalidParameter, "invalid params", {});
  std::string sql = "select * from message where type=? and sid=? and status!=? and seq in (";
  base::Value values(base::Value::Type::LIST);
  values.Append(static_cast<uint32_t>(mt::kTypeGroup));
  values.Append(group_id);
  values.Append(mt::kStatusDeleted);
  for (size_t i = 0; i < sequences.size(); ++i) {
    sql += i == 0 ? "?" : ", ?";
    values.Append(sequences[i]);
  }
  sql += ")";
  RunPageQuery("GetGroupHistoryMessageListBySequences", sql, std::move(values), std::move(callback));
}

// Finds this user's own messages still in the sending state, created at or before the given client
// time. The oldest come first, so a small limit takes the longest waiting; the row ID settles
// equal times. When nothing is unsettled the answer is kNotFound.
void MessageStorage::GetUnsettledSentMessages(uint64_t up_to_client_time, size_t limit,
                                              MessageListCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  static const std::string& sql = *new std::string(std::string("select * from ") + mt::kTable +
                                                   " where status=? and is_self=1 and client_time<=? "
                                                   "order by client_time asc, id asc limit ?");
  base::Value values(base::Value::Type::LIST);
  values.Append(mt::kStatusSending);
  values.Append(up_to_client_time);
  values.Append(static_cast<uint64_t>(limit));
  RunPageQuery("GetUnsettledSentMessages", sql, std::move(values), std::move(callback));
}
