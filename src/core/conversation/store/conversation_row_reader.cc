#include "core/conversation/store/conversation_row_reader.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/store/conversation_block_pool.h"
#include "core/conversation/store/conversation_sql.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_key_codec.h"

namespace {

using S = ConversationSql;

}  // namespace

ConversationRowReader::ConversationRowReader(bool typed_only, std::vector<std::shared_ptr<im::Conversation>> ready)
    : typed_only_(typed_only), ready_(std::move(ready)) {
  conversations_.reserve(ready_.size());
}

ConversationRowReader::~ConversationRowReader() = default;

std::shared_ptr<im::Conversation> ConversationRowReader::NextConversation() {
  if (ready_.empty()) return ConversationBlockPool::GetInstance()->MakeConversation();
  std::shared_ptr<im::Conversation> conversation = std::move(ready_.back());
  ready_.pop_back();
  // The ready conversations were made on the logic thread: the next one is
  // asked for now, so that its memory comes while this row is read.
  if (!ready_.empty()) {
    const char* bytes = reinterpret_cast<const char*>(ready_.back().get());
    for (size_t offset = 0; offset < sizeof(im::Conversation); offset += 64) __builtin_prefetch(bytes + offset, 1);
  }
  return conversation;
}

ConversationRowReader::ColumnPositions ConversationRowReader::FindColumns(const SqliteRow& row) {
  ColumnPositions columns;
  columns[kType] = row.ColumnIndex(S::kType);
  columns[kSid] = row.ColumnIndex(S::kSid);
  columns[kMsgUnread] = row.ColumnIndex(S::kMsgUnread);
  columns[kActiveTime] = row.ColumnIndex(S::kActiveTime);
  columns[kFlag] = row.ColumnIndex(S::kFlag);
  columns[kLastMessageKey] = row.ColumnIndex(S::kLastMessageKey);
  columns[kContent] = row.ColumnIndex(S::kContent);
  columns[kGroupLatestSeq] = row.ColumnIndex(S::kGroupLatestSeq);
  columns[kGroupReadedSeq] = row.ColumnIndex(S::kGroupReadedSeq);
  columns[kGroupRevokeTime] = row.ColumnIndex(S::kGroupRevokeTime);
  columns[kC2CReadedTime] = row.ColumnIndex(S::kC2CReadedTime);
  columns[kC2CReceiptTime] = row.ColumnIndex(S::kC2CReceiptTime);
  columns[kGroupName] = row.ColumnIndex(S::kGroupName);
  columns[kMark] = row.ColumnIndex(S::kMark);
  columns[kCustomInfo] = row.ColumnIndex(S::kCustomInfo);
  columns[kGroupIds] = row.ColumnIndex(S::kGroupIds);
  return columns;
}

void ConversationRowReader::OnRow(const SqliteRow& row) {
  // Every row of one statement has the same columns.
  if (!columns_) columns_ = FindColumns(row);
  std::shared_ptr<im::Conversation> conversation = NextConversation();
  Convert(row, *columns_, conversation.get());
  if (typed_only_ && conversation->conversation_type != 1 && conversation->conversation_type != 2) return;
  conversations_.push_back(std::move(conversation));
}

void ConversationRowReader::Convert(const SqliteRow& row, const ColumnPositions& columns,
                                    im::Conversation* conversation) {
  // Each column is fetched once, its type asked once and its value read by
  // that type: the positions were found for the whole statement
  // (FindColumns).
  auto integer = [&row, &columns](Column column, uint64_t* out) {
    const SqliteRow::Column value = row.ColumnAt(columns[column]);
    if (value.type() != SQLITE_INTEGER) return false;
    *out = value.Integer();
    return true;
  };
  auto text = [&row, &columns](Column column, std::string_view* out) {
    const SqliteRow::Column value = row.ColumnAt(columns[column]);
    if (value.type() != SQLITE_TEXT) return false;
    *out = value.Text();
    return true;
  };
  auto blob = [&row, &columns](Column column, std::span<const uint8_t>* out) {
    const SqliteRow::Column value = row.ColumnAt(columns[column]);
    if (value.type() != SQLITE_BLOB) return false;
    *out = value.Blob();
    return true;
  };
  uint64_t value = 0;
  std::string_view chars;
  std::span<const uint8_t> bytes;
  if (integer(kType, &value)) {
    conversation->conversation_type = static_cast<int32_t>(value);
  } else {
    NEROVA_LOG(kLogError, "invalid conversation type");
  }
  if (text(kSid, &chars)) {
    (conversation->conversation_type == 1 ? conversation->user_id : conversation->group_id) = chars;
  } else {
    NEROVA_LOG(kLogError, "null conversation sid");
  }
  if (integer(kMsgUnread, &value)) conversation->unread_message_count = value;
  if (integer(kActiveTime, &value)) {
    conversation->active_time = value;
    uint64_t flag = 0;
    if (value == 0 && integer(kFlag, &flag) && (flag & S::kHiddenFlags) == 0) {
      NEROVA_LOG(kLogWarn, "active_time should not be 0|conversation_key:%s",
                 conversation->GetConversationKey().ToString().c_str());
    }
  }
  // An empty blob decodes to what the conversation already holds (a default
  // key; no draft, no mentions): most rows have no draft, many no key.
  if (blob(kLastMessageKey, &bytes) && !bytes.empty()) {
    conversation->last_message_key = MessageKeyCodec().Decode(bytes);
  }
  if (blob(kContent, &bytes) && !bytes.empty()) {
    const std::vector<uint8_t> content(bytes.begin(), bytes.end());
    ConversationContentCodec content_codec;
    conversation->draft = content_codec.DecodeDraftMessage(content);
    conversation->group_at_info_list = content_codec.DecodeGroupAtInfoList(content);
  }
  if (integer(kGroupLatestSeq, &value)) conversation->group_latest_sequence = value;
  if (integer(kGroupReadedSeq, &value)) conversation->group_read_sequence = value;
  if (integer(kGroupRevokeTime, &value)) conversation->group_revoke_timestamp = value;
  if (integer(kC2CReadedTime, &value)) conversation->c2c_read_timestamp = value;
  if (integer(kC2CReceiptTime, &value)) conversation->c2c_receipt_timestamp = value;
  if (text(kGroupName, &chars)) conversation->group_name = chars;
  if (integer(kMark, &value)) {
    conversation->mark_value = value;
  } else {
    NEROVA_LOG(kLogError, "null conversation mark|conversation_key:%s",
               conversation->GetConversationKey().ToString().c_str());
  }
  if (text(kCustomInfo, &chars)) conversation->custom_data = chars;
  if (text(kGroupIds, &chars)) conversation->SetConversationGroupID(chars);
}
