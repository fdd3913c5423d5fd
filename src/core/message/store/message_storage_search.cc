// MessageStorage: the local search and its totals, the C2C unread number and
// the side columns of read receipts, extensions and reactions.
#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/store/message_row_codec.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_table.h"
#include "core/storage/database/database.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"

namespace mt = message_table;

namespace {

// The same constant names the column in the SQL and finds it again in the result rows, so a rename
// stays consistent between the query and HandleMessageListResponseForSearch.
constexpr char kMessageCount[] = "message_count";
constexpr char kConversationCount[] = "conversation_count";

// The filter of a search, every value bound: deleted and revoked messages
// never match; then the element kinds, the time window, the senders and
// the keywords (each a literal substring of the element descriptions).
std::string SearchFilter(const im::MessageSearchParam& param, base::Value* values) {
  // Each placeholder added to the text has its value appended in the same step, so values stay in
  // placeholder order. A caller must append values for placeholders that stand before the filter
  // first, and those after it only once this returns.
  std::string sql = "status!=? and status!=? and status!=?";
  values->Append(mt::kStatusDeleted);
  values->Append(mt::kStatusRevoked);
  values->Append(mt::kStatusRevokedNeedNotified);
  // A row matches if it shares at least one bit with the mask: with mask 5, a row of element_types
  // 4 matches because 4&5 is 4. A zero mask adds no condition. SQLite binds & tighter than !=, so
  // the expression needs no parentheses.
  if (const uint32_t mask = MessageRowCodec::ElementTypeMask(param.message_type_list)) {
    sql += " and element_types&? !=0";
    values->Append(mask);
  }
  if (param.search_time_position != 0) {
    sql += " and time<=?";
    values->Append(param.search_time_position);
  }
  if (param.search_time_period != 0) {
    // The window reaches back from the given position, or from the server's present time if there
    // is none. Position 1000 with period 300 selects times 700 to 1000, both ends included;
    // without a position only the lower bound is set.
    const uint64_t from = param.search_time_position != 0 ? param.search_time_position : GetServerTimeSeconds();
    sql += " and time>=?";
    // The values are unsigned: a period of 500 counted back from 300 must stop at 0, since the
    // plain difference would wrap to a huge time and match nothing.
    values->Append(from > param.search_time_period ? from - param.search_time_period : uint64_t{0});
  }
  if (!param.sender_user_id_list.empty()) {
    // The parentheses keep the alternatives together. SQL binds "and" tighter than "or", so
    // without them the second sender would match whatever the status or time of the row.
    sql += " and (";
    for (size_t i = 0; i < param.sender_user_id_list.size(); ++i) {
      sql += i == 0 ? "sender=?" : " or sender=?";
      values->Append(param.sender_user_id_list[i]);
    }
    sql += ")";
  }
  if (!param.keyword_list.empty()) {
    // A non-zero match type asks for all keywords in one message, zero for at least one of them.
    const char* join = param.keyword_list_match_type != 0 ? " and " : " or ";
    sql += " and (";
    for (size_t i = 0; i < param.keyword_list.size(); ++i) {
      if (i != 0) sql += join;
      sql += "element_descriptions like ? escape '\\'";
      // The outer percent signs allow text on either side of the keyword; the escape clause makes
      // a percent sign or underscore inside it stand for itself.
      values->Append("%" + DatabaseUtil::EscapeLikePattern(param.keyword_list[i]) + "%");
    }
    sql += ")";
  }
  return sql;
}

// Reports through found whether there is a first row, not whether it has the column: a row without
// the column gives 0 with found set to true.
uint64_t FirstRowNumber(const base::Value& rows, const char* column, bool* found) {
  *found = rows.is_list() && !rows.GetList().empty() && rows.GetList()[0].is_dict();
  if (!*found) return 0;
  return rows.GetList()[0].FindUint64Key(column).value_or(0);
}

// The pointer points into rows and is good only while rows lives. It is null when there is no row
// or when the column does not hold a blob, as with a NULL column.
const base::Value::BlobStorage* FirstRowBlob(const base::Value& rows, const char* column) {
  if (!rows.is_list() || rows.GetList().empty() || !rows.GetList()[0].is_dict()) return nullptr;
  const base::Value* value = rows.GetList()[0].FindKeyOfType(column, base::Value::Type::BINARY);
  return value != nullptr ? &value->GetBlob() : nullptr;
}

}  // namespace

// Builds one of two queries. With a conversation key the rows are that conversation's matching
// messages; without one each row stands for a conversation. by_conversation travels to the
// response handler, which must read the rows the same way. param is used only during this call and
// is not kept for the answer.
void MessageStorage::GetMessageListBySearchKey(const im::MessageSearchParam& param, SearchCallback callback) {
  if (!callback) return;
  // A disabled storage answers at once with code 0 and no items, whereas a search that ran and
  // matched nothing answers kNotFound.
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  base::Value values(base::Value::Type::LIST);
  std::string sql;
  const bool by_conversation = param.conversation_key != nullptr;
  if (by_conversation) {
    // Type and conversation ID go in before SearchFilter runs, because their placeholders come
    // first in the statement.
    values.Append(param.conversation_key->conversation_type);
    values.Append(param.conversation_key->conversation_id);
    sql = "select * from message where type=? and sid=? and " + SearchFilter(param, &values);
  } else {
    // One row per conversation: its latest matching message (by time, then
    // sequence, then random) and the number of its matches, ranked in SQL
    // rather than left to the row SQLite happens to pick for a group.
    sql = std::string("select * from (select *, count(*) over (partition by type, sid) as ") + kMessageCount +
          ", row_number() over (partition by type, sid order by time desc, seq desc, rand desc) as search_rank "
          "from message where " +
          SearchFilter(param, &values) + ") where search_rank=1";
  }
  // Sorting by sequence and random as well as time gives messages of the same second a settled
  // order, so they do not move between pages. The limit applies after the counting, so
  // message_count is not cut by the page size.
  sql += " order by time desc, seq desc, rand desc limit ? offset ?;";
  values.Append(param.page_size);
  // The cast comes before the product, so the offset is computed in 64 bits. Pages count from 0:
  // size 20 and index 2 skip 40 rows.
  values.Append(static_cast<uint64_t>(param.page_size) * param.page_index);
  // The handler is bound to a weak pointer: if the storage is destroyed before the rows arrive,
  // the callback is dropped without being run.
  database()->AdvanceSelect(sql, std::move(values),
                            base::BindOnce(&MessageStorage::HandleMessageListResponseForSearch,
                                           weak_factory_.GetWeakPtr(), by_conversation, std::move(callback)),
                            true);
}

void MessageStorage::HandleMessageListResponseForSearch(bool by_conversation, SearchCallback callback, int code,
                                                        const std::string& message, base::Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", "GetMessageListBySearchKey", code,
               message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  // A page past the last match ends here too, so a caller that pages on has to expect kNotFound as
  // the end of the list.
  if (!rows.is_list() || rows.GetList().empty()) return std::move(callback).Run(kNotFound, "not found", {});
  Messages messages = RowsToMessages(rows);
  std::vector<uint64_t> counts;
  for (const base::Value& row : rows.GetList()) {
    // A row that is no dictionary still adds a 0. counts is read below by message index, so it
    // needs one entry for each row, in row order, and the messages must keep that order as well.
    counts.push_back(row.is_dict() ? row.FindUint64Key(kMessageCount).value_or(0) : 0);
  }
  // The answer waits for the ID conversion. The bound function holds the counts and the callback
  // but no pointer to the storage, so it does not need the storage to be alive.
  ConvertMessageUserIDToTinyID(
      messages,
      base::BindOnce(
          [](bool by_conversation, std::vector<uint64_t> counts, SearchCallback callback, const MessageList& found) {
            std::vector<im::MessageSearchResultItem> items;
            auto item_of = [](const im::Message& first) {
              im::MessageSearchResultItem item;
              item.conversation_type = first.message_type;
              item.conversation_id = GetConversationIDOfMessage(&first);
              // A message without a server time is dated by its client time: server_time 0 and
              // client_time 500 give 500.
              item.message_time = first.server_time != 0 ? first.server_time : first.client_time;
              return item;
            };
            if (by_conversation) {
              // The rows came newest first, so the front message dates the item. The count here is
              // that of this page: 45 matches in pages of 20 give 20, 20 and 5, and
              // GetTotalCountBySearchKey gives the 45.
              im::MessageSearchResultItem item = item_of(*found.front());
              item.message_count = static_cast<uint32_t>(found.size());
              for (const auto& m : found) item.message_list.push_back(m->Clone());
              items.push_back(std::move(item));
            } else {
              for (size_t i = 0; i < found.size(); ++i) {
                im::MessageSearchResultItem item = item_of(*found[i]);
                item.message_count = static_cast<uint32_t>(counts[i]);
                // The message goes along only if it is the conversation's sole match. With more
                // matches the item carries just the number, and a search with the conversation key
                // fetches the messages.
                if (counts[i] == 1) item.message_list.push_back(found[i]->Clone());
                items.push_back(std::move(item));
              }
            }
            std::move(callback).Run(0, "OK", std::move(items));
          },
          by_conversation, std::move(counts), std::move(callback)));
}

// Uses the same SearchFilter as the list, so that total and list follow the same conditions. What
// is counted depends on the key: messages within one conversation, or conversations with a match
// when no key is given.
void MessageStorage::GetTotalCountBySearchKey(const im::MessageSearchParam& param, CountCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", 0);
  base::Value values(base::Value::Type::LIST);
  std::string sql;
  const char* column = kMessageCount;
  if (param.conversation_key != nullptr) {
    values.Append(param.conversation_key->conversation_type);
    values.Append(param.conversation_key->conversation_id);
    sql = std::string("select count(*) as ") + kMessageCount + " from message where type=? and sid=? and " +
          SearchFilter(param, &values) + ";";
  } else {
    column = kConversationCount;
    // The inner group by leaves one row per conversation and the outer select counts those rows:
    // three matches in one conversation and two in another give 2, not 5.
    sql = std::string("select count(*) as ") + kConversationCount + " from (select type, sid from message where " +
          SearchFilter(param, &values) + " group by type, sid);";
  }
  database()->AdvanceSelect(
      sql, std::move(values),
      base::BindOnce(
          [](std::string column, CountCallback callback, int code, const std::string& message, base::Value rows) {
            if (code != 0) {
              NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", "GetTotalCountBySearchKey", code,
                         message.c_str());
              return std::move(callback).Run(code, message, 0);
            }
            bool found = false;
            const uint64_t count = FirstRowNumber(rows, column.c_str(), &found);
            // An outer count(*) yields a row even when nothing matches, so zero matches are
            // reported as code 0 with count 0. Only a result without a usable row gets here.
            if (!found) return std::move(callback).Run(kNotFound, "not found", 0);
            std::move(callback).Run(0, message, count);
          },
          std::string(column), std::move(callback)),
      true);
}

// Unread is decided by time, not by the is_read column: messages of the peer later than after_time
// count. The bound is exclusive, so with after_time 100 a message of 100 is read and one of 101 is
// unread.
void MessageStorage::GetC2CUnreadNumber(const std::string& peer, uint64_t after_time, CountCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", 0);
  // Built once and kept for the life of the process. Bit 2 of flag is
  // kFlagExcludedFromUnreadCount: flag 6 is left out as 6&2 is 2, flag 4 is counted. SQLite
  // evaluates & before ==, unlike C++.
  static const std::string& sql = *new std::string(
      "select count(*) as count from message where is_self=? and sid=? and time>? and type=? and (flag&2==0) and "
      "status not in (?, ?, ?);");
  base::Value values(base::Value::Type::LIST);
  values.Append(false);
  values.Append(peer);
  values.Append(after_time);
  values.Append(static_cast<uint32_t>(mt::kTypeC2C));
  values.Append(mt::kStatusDeleted);
  values.Append(mt::kStatusRevoked);
  values.Append(mt::kStatusRevokedNeedNotified);
  database()->AdvanceSelect(
      sql, std::move(values),
      base::BindOnce(
          [](CountCallback callback, int code, const std::string& message, base::Value rows) {
            if (code != 0) {
              NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", "GetC2CUnreadNumber", code,
                         message.c_str());
              return std::move(callback).Run(code, message, 0);
            }
            bool found = false;
            // found is not looked at here: a result without a row counts as 0 unread.
            const uint64_t count = FirstRowNumber(rows, "count", &found);
            std::move(callback).Run(code, message, count);
          },
          std::move(callback)),
      true);
}

void MessageStorage::GetGroupMessageReadMembers(const std::string& group_id, uint64_t sequence,
                                                ReadMembersCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {}, {});
  base::Value condition(base::Value::Type::DICTIONARY);
  // Group ID, type and sequence alone pick the message; neither sender nor random is part of the
  // look-up.
  condition.SetUint64Key(mt::kSeq, sequence);
  condition.SetStringKey(mt::kSid, group_id);
  condition.SetIntKey(mt::kType, mt::kTypeGroup);
  base::Value columns(base::Value::Type::LIST);
  columns.Append(mt::kReadMembers);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(mt::kTable, condition, columns, "", &params);
  database()->AdvanceSelect(
      sql, std::move(params),
      base::BindOnce(
          [](base::WeakPtr<MessageStorage> self, ReadMembersCallback callback, int code, const std::string& message,
             base::Value rows) {
            MessageStorageCodec::ReadMemberList read;
            MessageStorageCodec::ReadMemberList unread;
            if (code != 0) {
              NEROVA_LOG(kLogError, "%s failed, error_code:%d|error_message:%s", "GetGroupMessageReadMembers", code,
                         message.c_str());
            } else if (const auto* blob = FirstRowBlob(rows, mt::kReadMembers)) {
              // A message without stored read members gives two empty lists with code 0; on an
              // error the lists are empty too, so the code alone tells the cases apart.
              MessageStorageCodec().DecodeGroupMessageReadMembers(*blob, &read, &unread);
            }
            if (!self) return;
            std::move(callback).Run(code, message, std::move(read), std::move(unread));
          },
          weak_factory_.GetWeakPtr(), std::move(callback)),
      true);
}

void MessageStorage::GetMessageExtensionList(const im::MessageKey& key, ExtensionCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", 0, {});
  base::Value condition = MessageRowCodec::KeyCondition(key);
  base::Value columns(base::Value::Type::LIST);
  columns.Append(mt::kExtensionSequence);
  columns.Append(mt::kExtensionContent);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(mt::kTable, condition, columns, "", &params);
  database()->AdvanceSelect(
      sql, std::move(params),
      base::BindOnce(
          [](base::WeakPtr<MessageStorage> self, ExtensionCallback callback, int code, const std::string& message,
             base::Value rows) {
            // The check has to precede the decoding, which uses the codec of the storage.
            if (!self) return;
            uint32_t sequence = 0;
            std::vector<im::MessageExtensionItem> items;
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
            } else {
              bool found = false;
              // A missing row is no error here: the sequence stays 0, the list empty and the code
              // 0.
              sequence = static_cast<uint32_t>(FirstRowNumber(rows, mt::kExtensionSequence, &found));
              if (const auto* blob = FirstRowBlob(rows, mt::kExtensionContent)) {
                self->codec_.DecodeMessageExtensions(*blob, &items);
              }
            }
            std::move(callback).Run(code, message, sequence, std::move(items));
          },
          weak_factory_.GetWeakPtr(), std::move(callback)),
      true);
}

void MessageStorage::GetMessageReactions(const im::MessageKey& key, ReactionCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  base::Value condition = MessageRowCodec::KeyCondition(key);
  base::Value columns(base::Value::Type::LIST);
  columns.Append(mt::kReactionContent);
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(mt::kTable, condition, columns, "", &params);
  database()->AdvanceSelect(
      sql, std::move(params),
      base::BindOnce(
          [](base::WeakPtr<MessageStorage> self, ReactionCallback callback, int code, const std::string& message,
             base::Value rows) {
            if (!self) return;
            std::vector<im::MessageReactionItem> items;
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
            } else if (const auto* blob = FirstRowBlob(rows, mt::kReactionContent)) {
              // The second argument is the user limit; the largest value leaves the users in
              // effect uncut, where the query for several messages passes its caller's limit.
              self->codec_.DecodeMessageReactions(*blob, INT32_MAX, &items);
            }
            std::move(callback).Run(code, message, std::move(items));
          },
          weak_factory_.GetWeakPtr(), std::move(callback)),
      true);
}

void MessageStorage::GetReactionListForMultipleMessage(const std::vector<im::MessageKey>& keys, uint32_t user_limit,
                                                       ReactionResultCallback callback) {
  if (!callback) return;
  if (StorageDisabled()) return std::move(callback).Run(0, "", {});
  // Without keys there is nothing to select, so no statement is built from an empty condition
  // list.
  if (keys.empty()) return std::move(callback).Run(0, "", {});
  base::Value conditions(base::Value::Type::LIST);
  for (const im::MessageKey& key : keys) conditions.Append(MessageRowCodec::KeyCondition(key));
  base::Value columns(base::Value::Type::LIST);
  // One query serves several keys, and its rows do not say which key they matched. The key columns
  // are therefore selected with the reactions, for the handler to rebuild each message key from
  // its row.
  for (const char* column : {mt::kType, mt::kSid, mt::kTime, mt::kIsSelf, mt::kSeq, mt::kRand, mt::kSender,
                             mt::kClientTime, mt::kReactionContent}) {
    columns.Append(column);
  }
  base::Value params(base::Value::Type::LIST);
  std::string sql = DatabaseUtil::CreateAdvanceSelectSql(mt::kTable, conditions, columns, "", &params);
  database()->AdvanceSelect(sql, std::move(params),
                            base::BindOnce(&MessageStorage::HandleReactionListForMultipleMessageResponse,
                                           weak_factory_.GetWeakPtr(), user_limit, std::move(callback)),
                            true);
}

void MessageStorage::HandleReactionListForMultipleMessageResponse(uint32_t user_limit,
                                                                  ReactionResultCallback callback, int code,
                                                                  const std::string& message, base::Value rows) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  std::vector<im::MessageReactionResultItem> items;
  std::set<std::string> senders;
  const std::string self_user_id = SelfUserID();
  if (rows.is_list()) {
    for (const base::Value& row : rows.GetList()) {
      im::MessageReactionResultItem item;
      // Items follow the rows, not the requested keys: a key with no row gets no item, so the
      // caller has to match results by message_key.
      item.message_key = MessageRowCodec::ConvertRowToMessageKey(row, self_user_id);
      const base::Value* blob = row.is_dict() ? row.FindKeyOfType(mt::kReactionContent, base::Value::Type::BINARY)
                                              : nullptr;
      if (blob != nullptr) {
        codec_.DecodeMessageReactions(blob->GetBlob(), user_limit, &item.reaction_item_list);
      } else {
        // A message without reactions keeps its item and carries the error in it; the overall code
        // stays 0.
        item.error_code = kNotFound;
        item.error_message = "not found";
      }
      // The set holds a sender once however many of the messages are theirs, so each ID is
      // converted once.
      if (!item.message_key.sender_user_id.empty()) senders.insert(item.message_key.sender_user_id);
      items.push_back(std::move(item));
    }
  }
  if (items.empty()) return std::move(callback).Run(code, message, {});
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(senders),
      base::BindOnce(
          [](std::vector<im::MessageReactionResultItem> items, ReactionResultCallback callback,
             const std::map<std::string, uint64_t>& tiny_ids) {
            for (im::MessageReactionResultItem& item : items) {
              auto it = tiny_ids.find(item.message_key.sender_user_id);
              // A sender whose ID could not be converted keeps the key as it was; the item is
              // still handed over.
              if (it != tiny_ids.end()) item.message_key.sender_tiny_id = it->second;
            }
            std::move(callback).Run(0, "", std::move(items));
          },
          std::move(items), std::move(callback)));
}
