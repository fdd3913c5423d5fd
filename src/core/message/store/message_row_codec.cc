/*
 * Converts messages to rows of the message table and reads rows back into messages or message
 * keys. Writing yields either a dictionary or a bare value list whose positions match RowColumns.
 * For reading, two small adapters give a dictionary and a statement's result row the same
 * interface, and shared templates apply one set of rules to both. Identity is read first, because
 * the meaning of the conversation ID and the receipt depends on the message type, and the status
 * rules depend on the times. Group receipt counts are packed into one integer by a separate pair
 * of functions.
 */
#include "core/message/store/message_row_codec.h"

#include <algorithm>
#include <optional>

#include "core/engine/util/module_util.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/store/message_table.h"
#include "core/storage/sqlite/sqlite_row.h"

namespace mt = message_table;

namespace {

// Marks the wide form. The 16-bit pair uses only bits 0 to 31, so this bit cannot be set by it,
// and staying below bit 63 keeps the word positive in SQLite's signed 64-bit integers.
constexpr uint64_t kWideReceipt = uint64_t{1} << 62;
// 31 bits per count: two counts fill bits 0 to 61, just below the marker, and the largest,
// 2,147,483,647, still fits the int32_t that UnpackGroupReceipt returns.
constexpr uint64_t kWideCountMask = (uint64_t{1} << 31) - 1;

// Indexed by MessageRowCodec::Column, so the names must stand in the enum's order. A swapped pair
// would compile and read one column as another.
constexpr const char* kColumnNames[MessageRowCodec::kColumnCount] = {
    mt::kType, mt::kSid,  mt::kSender, mt::kIsSelf,      mt::kTime,   mt::kClientTime, mt::kSeq,
    mt::kRand, mt::kIsRead, mt::kFlag, mt::kReadReceipt, mt::kStatus, mt::kContent};

// A row of the message table as a dictionary keyed by column name.
class DictionaryRow {
 public:
  // Keeps a reference only, so the dictionary has to outlive this object; the callers below build
  // it as a temporary for one read.
  explicit DictionaryRow(const base::Value& row) : row_(row) {}
  std::optional<uint64_t> Integer(MessageRowCodec::Column column) const {
    const base::Value* value = row_.FindKey(kColumnNames[column]);
    if (value == nullptr) return std::nullopt;
    if (value->is_integer()) return value->GetUint64();
    // MessageToRow stores is_self and is_read as booleans, so these must count as integers here. A
    // value of any other type reads as absent.
    if (value->is_bool()) return value->GetBool() ? 1 : 0;
    return std::nullopt;
  }
  // Returns a pointer where StatementRow returns an optional; the templates only test and
  // dereference the result, which works for both.
  const std::string* Text(MessageRowCodec::Column column) const { return row_.FindStringKey(kColumnNames[column]); }
  bool Decode(const MessageStorageCodec& codec, im::Message* message) const {
    const base::Value* content = row_.FindKeyOfType(mt::kContent, base::Value::Type::BINARY);
    return content != nullptr && codec.Decode(content->GetBlob(), message);
  }

 private:
  const base::Value& row_;
};

// A result row of a statement, its columns found once per statement.
class StatementRow {
 public:
  // Both references must outlive the object, and the positions must come from FindColumns on a row
  // with the same result columns.
  StatementRow(const SqliteRow& row, const MessageRowCodec::ColumnPositions& columns) : row_(row), columns_(columns) {}
  std::optional<uint64_t> Integer(MessageRowCodec::Column column) const { return row_.Integer(columns_[column]); }
  std::optional<std::string_view> Text(MessageRowCodec::Column column) const { return row_.Text(columns_[column]); }
  bool Decode(const MessageStorageCodec& codec, im::Message* message) const {
    auto content = row_.Blob(columns_[MessageRowCodec::kContent]);
    // Without a blob the codec is not called and the message is left as it is.
    return content && codec.Decode(content->data(), content->size(), message);
  }

 private:
  const SqliteRow& row_;
  const MessageRowCodec::ColumnPositions& columns_;
};

// Steps shared by messages and keys: side, type, IDs, times and stamps.
template <typename Row, typename Target>
void ReadIdentity(const Row& row, const std::string& self_user_id, Target* target) {
  using C = MessageRowCodec;
  // Side and type come before the IDs, because they decide what the conversation ID below stands
  // for.
  if (auto is_self = row.Integer(C::kIsSelf)) target->is_message_sender = *is_self != 0;
  if (auto type = row.Integer(C::kType)) target->message_type = static_cast<int32_t>(*type);
  // The conversation ID is the group for a group message and the other user for a C2C one. With
  // sid u2 and self u1, a message of one's own gets receiver u2 and its sender from the sender
  // column, while a received one gets sender u2 and receiver u1. For other types no ID is filled
  // in.
  if (const auto sid = row.Text(C::kSid)) {
    const auto sender = row.Text(C::kSender);
    if (target->message_type == mt::kTypeGroup) {
      target->group_id = *sid;
      if (sender) target->sender_user_id = *sender;
    } else if (target->message_type == mt::kTypeC2C && target->is_message_sender) {
      target->receiver_user_id = *sid;
      if (sender) target->sender_user_id = *sender;
    } else if (target->message_type == mt::kTypeC2C) {
      target->sender_user_id = *sid;
      target->receiver_user_id = self_user_id;
    }
  }
  if (auto time = row.Integer(C::kTime)) target->server_time = *time;
  if (auto client_time = row.Integer(C::kClientTime)) target->client_time = *client_time;
  // Has to come after both reads and before ReadMessage judges unfinished sends by client_time or
  // clears server_time.
  if (target->client_time == 0) target->client_time = target->server_time;
  if (auto seq = row.Integer(C::kSeq)) target->sequence = *seq;
  if (auto rand = row.Integer(C::kRand)) target->random = *rand;
}

template <typename Row>
void ReadMessage(const Row& row, const MessageStorageCodec& codec, uint64_t login_time,
                 const std::string& self_user_id, im::Message* message) {
  using C = MessageRowCodec;
  ReadIdentity(row, self_user_id, message);
  if (auto is_read = row.Integer(C::kIsRead)) message->is_self_read = *is_read != 0;
  // A present flag column sets all six members, clearing those whose bit is 0; an absent one
  // touches none of them.
  if (auto flag = row.Integer(C::kFlag)) {
    message->excluded_from_last_message = (*flag & mt::kFlagExcludedFromLastMessage) != 0;
    message->excluded_from_unread_count = (*flag & mt::kFlagExcludedFromUnreadCount) != 0;
    message->need_read_receipt = (*flag & mt::kFlagNeedReadReceipt) != 0;
    message->has_sent_receipt = (*flag & mt::kFlagHasSentReceipt) != 0;
    message->support_message_extension = (*flag & mt::kFlagSupportMessageExtension) != 0;
    message->excluded_from_content_moderation = (*flag & mt::kFlagExcludedFromContentModeration) != 0;
  }
  // The same column has two meanings: a packed pair of counts for a group, and otherwise a flag
  // where only the value 1 means read.
  if (auto receipt = row.Integer(C::kReadReceipt)) {
    if (message->message_type == mt::kTypeGroup) {
      C::UnpackGroupReceipt(*receipt, &message->receipt_read_count, &message->receipt_unread_count);
    } else {
      message->receipt_peer_read = *receipt == 1;
    }
  }
  if (auto status = row.Integer(C::kStatus)) {
    message->message_status = static_cast<int32_t>(*status);
    // The comparison is strict: with login time 1000, a sending message from 999 becomes failed
    // and one from 1000 stays sending.
    if (message->message_status == mt::kStatusSending && message->client_time < login_time) {
      // A send that the previous session never finished.
      message->message_status = mt::kStatusSendFailed;
    } else if (message->message_status == mt::kStatusRevokedNeedNotified) {
      message->message_status = mt::kStatusRevoked;
    } else if (message->message_status == mt::kStatusNeedNotified) {
      message->message_status = mt::kStatusSuccess;
    }
  }
  // RowTime stores the client time for a message without a server time, and ReadIdentity has just
  // copied it into server_time. Clearing it restores the unsent state: client time 500 is stored
  // as time 500 and comes back as server time 0. This must follow the status remapping above,
  // which can produce the failed status.
  if (message->message_status == mt::kStatusSending || message->message_status == mt::kStatusSendFailed) {
    message->server_time = 0;
  }
  // The result is not checked, so a row without content still delivers the members read above.
  row.Decode(codec, message);
}

}  // namespace

uint64_t MessageRowCodec::RowTime(const im::Message& message) {
  return message.server_time != 0 ? message.server_time : message.client_time;
}

// Columns and values here must stay in step with MessageToRowValues and RowColumns; a new column
// has to be added in all three.
base::Value MessageRowCodec::MessageToRow(const im::Message& message, std::vector<uint8_t> content) {
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetIntKey(mt::kType, message.message_type);
  row.SetStringKey(mt::kSid, GetConversationIDOfMessage(&message));
  row.SetUint64Key(mt::kTime, RowTime(message));
  row.SetBoolKey(mt::kIsSelf, message.is_message_sender);
  row.SetBoolKey(mt::kIsRead, message.is_self_read);
  row.SetIntKey(mt::kStatus, message.message_status);
  row.SetUint64Key(mt::kSeq, message.sequence);
  row.SetUint64Key(mt::kRand, message.random);
  row.SetUint64Key(mt::kFlag, GetMessageFlag(message));
  row.SetStringKey(mt::kSender, message.sender_user_id);
  row.SetKey(mt::kContent, base::Value(std::move(content)));
  row.SetUint64Key(mt::kClientTime, message.client_time);
  row.SetUint32Key(mt::kElementTypes, message.GetElementTypes());
  row.SetStringKey(mt::kElementDescriptions, message.GetElementDescriptions());
  if (message.message_type == mt::kTypeC2C) row.SetUint64Key(mt::kReadReceipt, message.receipt_peer_read ? 1 : 0);
  return row;
}

base::Value MessageRowCodec::MessageToRowValues(const im::Message& message, std::vector<uint8_t> content) {
  // The order of RowColumns: the dictionary's keys, sorted.
  const bool c2c = message.message_type == mt::kTypeC2C;
  base::Value values(base::Value::Type::LIST);
  base::Value::ListStorage& list = values.GetList();
  // Fourteen columns are common to all types, and a C2C row adds the receipt.
  list.reserve(c2c ? 15 : 14);
  list.emplace_back(static_cast<uint64_t>(message.client_time));
  list.emplace_back(std::move(content));
  list.emplace_back(message.GetElementDescriptions());
  list.emplace_back(message.GetElementTypes());
  list.emplace_back(static_cast<uint64_t>(GetMessageFlag(message)));
  list.emplace_back(static_cast<bool>(message.is_self_read));
  list.emplace_back(static_cast<bool>(message.is_message_sender));
  list.emplace_back(static_cast<uint64_t>(message.random));
  // Ninth place, between rand and sender. It shifts every later value by one, so C2C rows and
  // other rows cannot share one column list.
  if (c2c) list.emplace_back(uint64_t{message.receipt_peer_read ? 1u : 0u});
  list.emplace_back(message.sender_user_id);
  list.emplace_back(static_cast<uint64_t>(message.sequence));
  list.emplace_back(GetConversationIDOfMessage(&message));
  list.emplace_back(static_cast<int32_t>(message.message_status));
  list.emplace_back(RowTime(message));
  list.emplace_back(static_cast<int32_t>(message.message_type));
  return values;
}

// The vectors are built once and deliberately not destroyed, so the returned reference stays valid
// even during program exit.
const std::vector<std::string>& MessageRowCodec::RowColumns(int32_t message_type) {
  static const std::vector<std::string>& c2c = *new std::vector<std::string>{
      mt::kClientTime, mt::kContent, mt::kElementDescriptions, mt::kElementTypes, mt::kFlag,
      mt::kIsRead,     mt::kIsSelf,  mt::kRand,                mt::kReadReceipt,  mt::kSender,
      mt::kSeq,        mt::kSid,     mt::kStatus,              mt::kTime,         mt::kType};
  static const std::vector<std::string>& other = *new std::vector<std::string>{
      mt::kClientTime, mt::kContent, mt::kElementDescriptions, mt::kElementTypes, mt::kFlag,
      mt::kIsRead,     mt::kIsSelf,  mt::kRand,                mt::kSender,       mt::kSeq,
      mt::kSid,        mt::kStatus,  mt::kTime,                mt::kType};
  return message_type == mt::kTypeC2C ? c2c : other;
}

base::Value MessageRowCodec::KeyCondition(const im::MessageKey& key) {
  base::Value condition(base::Value::Type::DICTIONARY);
  condition.SetIntKey(mt::kType, key.message_type);
  condition.SetStringKey(mt::kSid, GetConversationIDOfMessageKey(key));
  condition.SetUint64Key(mt::kSeq, key.sequence);
  condition.SetUint64Key(mt::kRand, key.random);
  condition.SetUint32Key(mt::kClientTime, static_cast<uint32_t>(key.client_time));
  // A message without a server time has its client time in the time column, so a condition of time
  // 0 would miss its row.
  if (key.server_time != 0) condition.SetUint32Key(mt::kTime, static_cast<uint32_t>(key.server_time));
  return condition;
}

void MessageRowCodec::ConvertRowToMessage(const base::Value& row, const MessageStorageCodec& codec,
                                          uint64_t login_time, const std::string& self_user_id,
                                          im::Message* message) {
  if (message == nullptr || !row.is_dict()) return;
  ReadMessage(DictionaryRow(row), codec, login_time, self_user_id, message);
}

MessageRowCodec::ColumnPositions MessageRowCodec::FindColumns(const SqliteRow& row) {
  ColumnPositions columns;
  // Fills every slot of the array, which starts out uninitialised, and spares the later reads a
  // lookup by name.
  for (int column = 0; column < kColumnCount; ++column) columns[column] = row.ColumnIndex(kColumnNames[column]);
  return columns;
}

void MessageRowCodec::ConvertRowToMessage(const SqliteRow& row, const ColumnPositions& columns,
                                          const MessageStorageCodec& codec, uint64_t login_time,
                                          const std::string& self_user_id, im::Message* message) {
  if (message == nullptr) return;
  ReadMessage(StatementRow(row, columns), codec, login_time, self_user_id, message);
}

// A row that is not a dictionary gives a default key. The status is not looked at, so an unsent
// message's key keeps the row's time as its server time, and KeyCondition then searches for that
// same time.
im::MessageKey MessageRowCodec::ConvertRowToMessageKey(const base::Value& row, const std::string& self_user_id) {
  im::MessageKey key;
  if (row.is_dict()) ReadIdentity(DictionaryRow(row), self_user_id, &key);
  return key;
}

uint32_t MessageRowCodec::ElementTypeMask(const std::vector<uint32_t>& types) {
  uint32_t mask = 0;
  // Adding 31 before the modulo subtracts one without going negative and keeps the shift below 32.
  // Kinds 1 and 4 give bits 0 and 3, a mask of 9; kind 33 shares bit 0 with kind 1.
  for (uint32_t type : types) mask |= 1u << ((static_cast<uint8_t>(type) + 31u) % 32u);
  return mask;
}

uint64_t MessageRowCodec::PackGroupReceipt(uint32_t read_count, uint32_t unread_count) {
  // Both counts must fit, since one form covers the pair. Read 3 and unread 5 give 5 * 65536 + 3 =
  // 327683; read 70000 with unread 5 takes the wide form.
  if (read_count <= 0xFFFF && unread_count <= 0xFFFF) {
    return (static_cast<uint64_t>(unread_count) << 16) | read_count;
  }
  // The caps must come before the shift and the OR, or a count of 2^31 or more would spill into
  // its neighbour's bits or the marker.
  const uint64_t read = std::min<uint64_t>(read_count, kWideCountMask);
  const uint64_t unread = std::min<uint64_t>(unread_count, kWideCountMask);
  return kWideReceipt | (unread << 31) | read;
}

void MessageRowCodec::UnpackGroupReceipt(uint64_t word, int32_t* read_count, int32_t* unread_count) {
  // The marker is tested first because the 16-bit masks would cut a wide count: 70000 would read
  // as 4464. A word of 0 gives two zero counts, and 327683 gives read 3 and unread 5.
  if ((word & kWideReceipt) != 0) {
    *read_count = static_cast<int32_t>(word & kWideCountMask);
    *unread_count = static_cast<int32_t>((word >> 31) & kWideCountMask);
    return;
  }
  *read_count = static_cast<int32_t>(word & 0xFFFF);
  *unread_count = static_cast<int32_t>((word >> 16) & 0xFFFF);
}
