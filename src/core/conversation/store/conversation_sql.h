// ConversationSql: the statements that ConversationStorage runs on the
// table "session", as text with "?" placeholders and the values bound to
// them. Peer IDs, group IDs, excluded ID lists, patterns, marks and page
// sizes are always bound; the table and column names are the constants
// below. Stateless; used on the logic thread by the storage.
#ifndef NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_SQL_H_
#define NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_SQL_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/storage/sql/database_statement.h"

class ConversationSql {
 public:
  // Table and columns.
  static const char kTable[];
  static const char kType[];
  static const char kSid[];
  static const char kMsgUnread[];
  static const char kActiveTime[];
  static const char kContent[];
  static const char kGroupLatestSeq[];
  static const char kGroupReadedSeq[];
  static const char kGroupRevokeTime[];
  static const char kC2CReadedTime[];
  static const char kC2CReceiptTime[];
  static const char kGroupName[];
  static const char kFlag[];
  static const char kMark[];
  static const char kCustomInfo[];
  static const char kGroupIds[];
  static const char kLastMessageKey[];

  // Flag bits that keep a row out of every list and unread total (topic
  // conversations, rows kept only for marks, custom data or groups).
  static constexpr uint64_t kHiddenFlags = 5;
  static constexpr uint64_t kAtInfoFlag = 2;
  static constexpr uint64_t kPinnedBit = uint64_t{1} << 62;

  // select max(active_time&~2^62) from session.
  static DatabaseStatement SelectMaxActiveTime();
  // Every column of the pinned rows (active_time >= 2^62), in table order.
  static DatabaseStatement SelectPinned();
  // One page of the list by |filter| (its group name is not read), highest
  // active-time word first, at most filter.count rows.
  static DatabaseStatement SelectByFilter(const im::ConversationListFilter& filter);
  // Every row that belongs to the conversation group, hidden rows included.
  static DatabaseStatement SelectByGroupID(uint64_t group_id);
  // The rows of |keys|.
  static DatabaseStatement SelectByKeys(const std::vector<im::ConversationKey>& keys);
  // The visible C2C rows with unread messages or whose peer is in |user_ids|.
  static DatabaseStatement SelectC2CWithUnread(const std::vector<std::string>& user_ids);
  // One row whose column i (alias "totalUnreadCountByFilter<i>") is the
  // unread total of the i-th filter, less the excluded IDs.
  static DatabaseStatement SelectUnreadTotals(const std::vector<im::ConversationListFilter>& filters,
                                              const std::set<std::string>& excluded_group_ids,
                                              const std::set<std::string>& excluded_user_ids);
  // The columns the in-memory unread count needs, of the visible rows with
  // unread messages.
  static DatabaseStatement SelectUnreadRows();
  // Raises c2c_receipt_time of the row to |time|; a later time stays.
  static DatabaseStatement RaiseC2CReceiptTime(const im::ConversationKey& key, uint64_t time);
  // The columns a new last message changes: unread count, activity, the
  // group's latest sequence and the encoded last-message key. One text for
  // every row, so the statement is prepared once.
  static DatabaseStatement UpdateLastMessage(const im::ConversationKey& key, uint64_t unread, uint64_t active_time,
                                             uint64_t group_latest_sequence, std::vector<uint8_t> last_message_key);
  // The "group_ids" pattern of one conversation group: %|ID|%.
  static std::string GroupIdPattern(uint64_t group_id);
  static std::string UnreadAlias(size_t index);
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_SQL_H_
