// GroupUnreadInfo: the unread state of one group, passed between the
// post-login synchronisation and the conversation module. A plain value
// record; copied freely on the logic thread.
#ifndef NEROVA_CORE_ENGINE_RECORD_GROUP_UNREAD_INFO_H_
#define NEROVA_CORE_ENGINE_RECORD_GROUP_UNREAD_INFO_H_

#include <cstdint>
#include <string>

class GroupUnreadInfo {
 public:
  GroupUnreadInfo();
  GroupUnreadInfo(const GroupUnreadInfo&);
  GroupUnreadInfo& operator=(const GroupUnreadInfo&);
  virtual ~GroupUnreadInfo();

  // "group_id:%s|group_latest_sequence:%llu|group_read_sequence:%llu" (the
  // ignored count is not printed).
  std::string ToString() const;

  std::string group_id;
  // Sequence of the group's latest message (next message sequence - 1).
  uint64_t group_latest_sequence = 0;
  // The user's read sequence.
  uint64_t group_read_sequence = 0;
  uint32_t ignored_unread_sequence_count = 0;
};

#endif  // NEROVA_CORE_ENGINE_RECORD_GROUP_UNREAD_INFO_H_
