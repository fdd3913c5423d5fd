#include "core/conversation/store/conversation_sql.h"

#include "core/model/conversation/conversation.h"
#include "core/storage/sql/sql_builders.h"

namespace {

using base::Value;

// ", ?" repeated: the placeholders of an IN list of |n| values.
std::string Placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// The terms a filter adds to a list or an unread total, each bound. A mark
// asks for any of its bits; "!= 0" keeps the top bit, which "> 0" would lose
// to the sign of SQLite's 64-bit integers.
std::string FilterTerms(const im::ConversationListFilter& filter, const char* equals, Value* params) {
  std::string terms;
  if (filter.conversation_type != 0) {
    terms += std::string(" and ") + ConversationSql::kType + equals + "?";
    params->Append(filter.conversation_type);
  }
  if (filter.mark_type != 0) {
    terms += std::string(" and (") + ConversationSql::kMark + "&?) != 0";
    params->Append(filter.mark_type);
  }
  if (filter.conversation_group_id != 0) {
    terms += std::string(" and ") + ConversationSql::kGroupIds + " like ? escape '\\'";
    params->Append(ConversationSql::GroupIdPattern(filter.conversation_group_id));
  }
  if (filter.has_group_at_info) {
    terms += std::string(" and ") + ConversationSql::kFlag + "&" + std::to_string(ConversationSql::kAtInfoFlag) +
             equals + std::to_string(ConversationSql::kAtInfoFlag);
  }
  return terms;
}

std::string HiddenTerm() {
  return std::string("(") + ConversationSql::kFlag + "&" + std::to_string(ConversationSql::kHiddenFlags) + ") == 0";
}

}  // namespace

const char ConversationSql::kTable[] = "session";
const char ConversationSql::kType[] = "type";
const char ConversationSql::kSid[] = "sid";
const char ConversationSql::kMsgUnread[] = "msg_unread";
const char ConversationSql::kActiveTime[] = "active_time";
const char ConversationSql::kContent[] = "content";
const char ConversationSql::kGroupLatestSeq[] = "group_latest_seq";
const char ConversationSql::kGroupReadedSeq[] = "group_readed_seq";
const char ConversationSql::kGroupRevokeTime[] = "group_revoke_time";
const char ConversationSql::kC2CReadedTime[] = "c2c_readed_time";
const char ConversationSql::kC2CReceiptTime[] = "c2c_receipt_time";
const char ConversationSql::kGroupName[] = "group_name";
const char ConversationSql::kFlag[] = "flag";
const char ConversationSql::kMark[] = "mark";
const char ConversationSql::kCustomInfo[] = "custom_info";
const char ConversationSql::kGroupIds[] = "group_ids";
const char ConversationSql::kLastMessageKey[] = "last_message_key";

std::string ConversationSql::GroupIdPattern(uint64_t group_id) {
  const std::string& sep = im::Conversation::ID_SEPARATOR;
  return "%" + DatabaseUtil::EscapeLikePattern(sep + std::to_string(group_id) + sep) + "%";
}

std::string ConversationSql::UnreadAlias(size_t index) { return "totalUnreadCountByFilter" + std::to_string(index); }

DatabaseStatement ConversationSql::SelectMaxActiveTime() {
  return DatabaseStatement(std::string("select max(") + kActiveTime + "&~" + std::to_string(kPinnedBit) + ") from " +
                           kTable + ";");
}

DatabaseStatement ConversationSql::SelectPinned() {
  Value params(Value::Type::LIST);
  params.Append(kPinnedBit);
  return DatabaseStatement(std::string("select * from ") + kTable + " where " + kActiveTime + " >= ?;",
                           std::move(params));
}

DatabaseStatement ConversationSql::SelectByFilter(const im::ConversationListFilter& filter) {
  Value params(Value::Type::LIST);
  std::string sql = std::string("select * from ") + kTable + " where " + HiddenTerm();
  if (filter.last_sequence != 0) {
    sql += std::string(" and ") + kActiveTime + " < ?";
    params.Append(filter.last_sequence);
  }
  sql += FilterTerms(filter, " == ", &params);
  if (filter.has_unread_count) sql += std::string(" and ") + kMsgUnread + " > 0";
  sql += std::string(" order by ") + kActiveTime + " desc limit ?;";
  params.Append(filter.count);
  return DatabaseStatement(std::move(sql), std::move(params));
}

DatabaseStatement ConversationSql::SelectByGroupID(uint64_t group_id) {
  Value params(Value::Type::LIST);
  params.Append(GroupIdPattern(group_id));
  return DatabaseStatement(std::string("select * from ") + kTable + " where " + kGroupIds + " like ? escape '\\';",
                           std::move(params));
}

DatabaseStatement ConversationSql::SelectByKeys(const std::vector<im::ConversationKey>& keys) {
  Value params(Value::Type::LIST);
  std::string sql = std::string("select * from ") + kTable + " where ";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) sql += " or ";
    sql += std::string("(") + kSid + " == ? and " + kType + " == ?)";
    params.Append(keys[i].conversation_id);
    params.Append(keys[i].conversation_type);
  }
  return DatabaseStatement(sql + ";", std::move(params));
}

DatabaseStatement ConversationSql::SelectC2CWithUnread(const std::vector<std::string>& user_ids) {
  Value params(Value::Type::LIST);
  params.Append(int32_t{1});
  std::string sql = std::string("select * from ") + kTable + " where " + kType + " = ? and " + HiddenTerm();
  if (user_ids.empty()) {
    sql += std::string(" and ") + kMsgUnread + " != 0;";
  } else {
    sql += std::string(" and (") + kMsgUnread + " != 0 or " + kSid + " in (" + Placeholders(user_ids.size()) + "));";
    for (const std::string& id : user_ids) params.Append(id);
  }
  return DatabaseStatement(std::move(sql), std::move(params));
}

DatabaseStatement ConversationSql::SelectUnreadTotals(const std::vector<im::ConversationListFilter>& filters,
                                                      const std::set<std::string>& excluded_group_ids,
                                                      const std::set<std::string>& excluded_user_ids) {
  Value params(Value::Type::LIST);
  std::string columns;
  for (size_t i = 0; i < filters.size(); ++i) {
    if (i > 0) columns += ",";
    columns += std::string("sum(case when ") + kMsgUnread + ">0" + FilterTerms(filters[i], "=", &params) +
               " then " + kMsgUnread + " else 0 end) as " + UnreadAlias(i);
  }
  std::string sql = "select " + columns + " from " + kTable + " where " + kMsgUnread + ">0 and " + HiddenTerm();
  if (!excluded_group_ids.empty() || !excluded_user_ids.empty()) {
    sql += std::string(" and ((") + kType + "=1 and " + kSid + " not in (" + Placeholders(excluded_user_ids.size()) +
           ")) or (" + kType + "=2 and " + kSid + " not in (" + Placeholders(excluded_group_ids.size()) + ")))";
    for (const std::string& id : excluded_user_ids) params.Append(id);
    for (const std::string& id : excluded_group_ids) params.Append(id);
  }
  return DatabaseStatement(sql + ";", std::move(params));
}

DatabaseStatement ConversationSql::SelectUnreadRows() {
  Value params(Value::Type::LIST);
  return DatabaseStatement(std::string("select ") + kType + " , " + kSid + " , " + kMsgUnread + " , " + kMark + " , " +
                               kGroupIds + " , " + kFlag + " from " + kTable + " where " + HiddenTerm() + " and " +
                               kMsgUnread + " > 0;",
                           std::move(params));
}

DatabaseStatement ConversationSql::UpdateLastMessage(const im::ConversationKey& key, uint64_t unread,
                                                     uint64_t active_time, uint64_t group_latest_sequence,
                                                     std::vector<uint8_t> last_message_key) {
  static const std::string* const sql = new std::string(std::string("update ") + kTable + " set " + kMsgUnread +
                                                        " = ?, " + kActiveTime + " = ?, " + kGroupLatestSeq +
                                                        " = ?, " + kLastMessageKey + " = ? where " + kSid +
                                                        " == ? and " + kType + " == ?;");
  Value params(Value::Type::LIST);
  params.Append(unread);
  params.Append(active_time);
  params.Append(group_latest_sequence);
  params.Append(Value(Value::BlobStorage(std::move(last_message_key))));
  params.Append(key.conversation_id);
  params.Append(key.conversation_type);
  return DatabaseStatement(*sql, std::move(params));
}

DatabaseStatement ConversationSql::RaiseC2CReceiptTime(const im::ConversationKey& key, uint64_t time) {
  Value params(Value::Type::LIST);
  params.Append(time);
  params.Append(key.conversation_id);
  params.Append(key.conversation_type);
  params.Append(time);
  return DatabaseStatement(std::string("update ") + kTable + " set " + kC2CReceiptTime + " = ? where " + kSid +
                               " == ? and " + kType + " == ? and (" + kC2CReceiptTime + " is null or " +
                               kC2CReceiptTime + " < ?);",
                           std::move(params));
}
