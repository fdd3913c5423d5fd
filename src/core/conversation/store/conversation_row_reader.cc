#include "core/conversation/store/conversation_row_reader.h"

#include <string>
#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/store/conversation_sql.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_key_codec.h"

namespace {

using S = ConversationSql;

}  // namespace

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
  std::shared_ptr<im::Conversation> conversation = Convert(row, *columns_);
  if (typed_only_ && conversation->conversation_type != 1 && conversation->conversation_type != 2) return;
  conversations_.push_back(std::move(conversation));
}

std::shared_ptr<im::Conversation> ConversationRowReader::Convert(const SqliteRow& row,
                                                                 const ColumnPositions& columns) {
  auto conversation = std::make_shared<im::Conversation>();
  if (std::optional<uint64_t> type = row.Integer(columns[kType])) {
    conversation->conversation_type = static_cast<int32_t>(*type);
  } else {
    NEROVA_LOG(kLogError, "invalid conversation type");
  }
  if (std::optional<std::string_view> sid = row.Text(columns[kSid])) {
    (conversation->conversation_type == 1 ? conversation->user_id : conversation->group_id) = std::string(*sid);
  } else {
    NEROVA_LOG(kLogError, "null conversation sid");
  }
  if (auto v = row.Integer(columns[kMsgUnread])) conversation->unread_message_count = *v;
  if (auto v = row.Integer(columns[kActiveTime])) {
    conversation->active_time = *v;
    std::optional<uint64_t> flag = row.Integer(columns[kFlag]);
    if (*v == 0 && flag && (*flag & S::kHiddenFlags) == 0) {
      NEROVA_LOG(kLogWarn, "active_time should not be 0|conversation_key:%s",
                 conversation->GetConversationKey().ToString().c_str());
    }
  }
  if (auto key = row.Blob(columns[kLastMessageKey])) {
    conversation->last_message_key = MessageKeyCodec().Decode(std::vector<uint8_t>(key->begin(), key->end()));
  }
  if (auto content = row.Blob(columns[kContent])) {
    const std::vector<uint8_t> bytes(content->begin(), content->end());
    ConversationContentCodec content_codec;
    conversation->draft = content_codec.DecodeDraftMessage(bytes);
    conversation->group_at_info_list = content_codec.DecodeGroupAtInfoList(bytes);
  }
  if (auto v = row.Integer(columns[kGroupLatestSeq])) conversation->group_latest_sequence = *v;
  if (auto v = row.Integer(columns[kGroupReadedSeq])) conversation->group_read_sequence = *v;
  if (auto v = row.Integer(columns[kGroupRevokeTime])) conversation->group_revoke_timestamp = *v;
  if (auto v = row.Integer(columns[kC2CReadedTime])) conversation->c2c_read_timestamp = *v;
  if (auto v = row.Integer(columns[kC2CReceiptTime])) conversation->c2c_receipt_timestamp = *v;
  if (auto name = row.Text(columns[kGroupName])) conversation->group_name = std::string(*name);
  if (auto v = row.Integer(columns[kMark])) {
    conversation->mark_value = *v;
  } else {
    NEROVA_LOG(kLogError, "null conversation mark|conversation_key:%s",
               conversation->GetConversationKey().ToString().c_str());
  }
  if (auto custom = row.Text(columns[kCustomInfo])) conversation->custom_data = std::string(*custom);
  if (auto ids = row.Text(columns[kGroupIds])) conversation->SetConversationGroupID(std::string(*ids));
  return conversation;
}
