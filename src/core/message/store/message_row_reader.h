// MessageRowReader: the typed reader of the message storage's reads of whole
// rows ("select * from message ..."): builds each message on "db_thread"
// from the result row as it is stepped (the columns found once, the content
// blob decoded where SQLite holds it), so no dictionary is built or copied
// per row. The storage takes the messages out once the answer is back on
// the logic thread.
//
// Made on the logic thread with that thread's view of the login (the user's
// own ID, the login's server time), used on "db_thread" during the read,
// then handed back; owned by the read (see DatabaseRowReader).
#ifndef NEROVA_CORE_MESSAGE_STORE_MESSAGE_ROW_READER_H_
#define NEROVA_CORE_MESSAGE_STORE_MESSAGE_ROW_READER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/message/store/message_row_codec.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/message/message.h"
#include "core/storage/database/database_row_reader.h"

class MessageRowReader : public DatabaseRowReader {
 public:
  MessageRowReader(std::string self_user_id, uint64_t login_time)
      : self_user_id_(std::move(self_user_id)), login_time_(login_time) {}

  void OnRow(const SqliteRow& row) override;

  // The messages of the rows read so far, in row order.
  std::vector<std::shared_ptr<im::Message>> TakeMessages() { return std::move(messages_); }

 private:
  const std::string self_user_id_;
  const uint64_t login_time_;
  MessageStorageCodec codec_;
  std::optional<MessageRowCodec::ColumnPositions> columns_;
  std::vector<std::shared_ptr<im::Message>> messages_;
};

#endif  // NEROVA_CORE_MESSAGE_STORE_MESSAGE_ROW_READER_H_
