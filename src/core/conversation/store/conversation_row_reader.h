// ConversationRowReader: the typed reader of the conversation storage's
// reads of whole rows ("select * from session ..."): builds each
// conversation on "db_thread" from the result row as it is stepped (the
// columns found once, the draft, mentions and last-message key decoded where
// SQLite holds them), so no dictionary is built, handed over and taken apart
// per row. The storage takes the conversations out once the answer is back
// on the logic thread and names their conversation groups there (the group
// map is the logic thread's).
//
// Made on the logic thread, used on "db_thread" during the read, then handed
// back; owned by the read (see DatabaseRowReader).
#ifndef NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_ROW_READER_H_
#define NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_ROW_READER_H_

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/storage/database/database_row_reader.h"

class ConversationRowReader : public DatabaseRowReader {
 public:
  // |typed_only|: rows whose type is neither C2C (1) nor group (2) are left
  // out, as a list shown to the app must.
  // |ready|: default conversations made on the logic thread
  // (ConversationBlockPool), which the first rows fill on "db_thread"; the
  // rest are made here. Construction, and the memory it writes, stays off
  // the read; the conversations not filled are handed back unchanged.
  explicit ConversationRowReader(bool typed_only, std::vector<std::shared_ptr<im::Conversation>> ready = {});
  ~ConversationRowReader() override;
  ConversationRowReader(const ConversationRowReader&) = delete;
  ConversationRowReader& operator=(const ConversationRowReader&) = delete;

  void OnRow(const SqliteRow& row) override;

  // The conversations of the rows read so far, in row order.
  std::vector<std::shared_ptr<im::Conversation>> TakeConversations() { return std::move(conversations_); }
  // The ready conversations no row filled, still default.
  std::vector<std::shared_ptr<im::Conversation>> TakeUnused() { return std::move(ready_); }

 private:
  enum Column {
    kType,
    kSid,
    kMsgUnread,
    kActiveTime,
    kFlag,
    kLastMessageKey,
    kContent,
    kGroupLatestSeq,
    kGroupReadedSeq,
    kGroupRevokeTime,
    kC2CReadedTime,
    kC2CReceiptTime,
    kGroupName,
    kMark,
    kCustomInfo,
    kGroupIds,
    kColumnCount
  };
  using ColumnPositions = std::array<int, kColumnCount>;

  static ColumnPositions FindColumns(const SqliteRow& row);
  // A conversation from one result row (a column that is missing or NULL
  // keeps its default); its group names are left to the caller.
  static void Convert(const SqliteRow& row, const ColumnPositions& columns, im::Conversation* conversation);
  std::shared_ptr<im::Conversation> NextConversation();

  const bool typed_only_;
  std::optional<ColumnPositions> columns_;
  std::vector<std::shared_ptr<im::Conversation>> conversations_;
  // Ready conversations not yet filled; taken from the back.
  std::vector<std::shared_ptr<im::Conversation>> ready_;
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_ROW_READER_H_
