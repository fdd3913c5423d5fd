/*
 * Prints one peer's unread state as a line of name and value pairs.
 */
#include "core/engine/record/c2c_unread_info.h"

#include "core/foundation/log/format_string.h"

C2CUnreadInfo::C2CUnreadInfo() = default;
C2CUnreadInfo::C2CUnreadInfo(const C2CUnreadInfo&) = default;
C2CUnreadInfo& C2CUnreadInfo::operator=(const C2CUnreadInfo&) = default;
C2CUnreadInfo::~C2CUnreadInfo() = default;

std::string C2CUnreadInfo::ToString() const {
  // uint64_t is unsigned long on some platforms, so the casts give %llu exactly the type it
  // expects.
  return FormatString("user_id:%s|message_read_timestamp:%llu|unread_message_count:%llu", user_id.c_str(),
                      static_cast<unsigned long long>(message_read_timestamp),
                      static_cast<unsigned long long>(unread_message_count));
}
