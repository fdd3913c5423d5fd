/*
 * Prints one group's latest and read sequences as a line of name and value pairs.
 */
#include "core/engine/record/group_unread_info.h"

#include "core/foundation/log/format_string.h"

GroupUnreadInfo::GroupUnreadInfo() = default;
GroupUnreadInfo::GroupUnreadInfo(const GroupUnreadInfo&) = default;
GroupUnreadInfo& GroupUnreadInfo::operator=(const GroupUnreadInfo&) = default;
GroupUnreadInfo::~GroupUnreadInfo() = default;

std::string GroupUnreadInfo::ToString() const {
  // Group g1 with latest 12 and read 9 gives
  // "group_id:g1|group_latest_sequence:12|group_read_sequence:9"; the casts match %llu.
  return FormatString("group_id:%s|group_latest_sequence:%llu|group_read_sequence:%llu", group_id.c_str(),
                      static_cast<unsigned long long>(group_latest_sequence),
                      static_cast<unsigned long long>(group_read_sequence));
}
