#include "core/message/store/message_row_reader.h"

#include <utility>

void MessageRowReader::OnRow(const SqliteRow& row) {
  // Every row of one statement has the same columns.
  if (!columns_) columns_ = MessageRowCodec::FindColumns(row);
  auto message = std::make_shared<im::Message>();
  MessageRowCodec::ConvertRowToMessage(row, *columns_, codec_, login_time_, self_user_id_, message.get());
  messages_.push_back(std::move(message));
}
