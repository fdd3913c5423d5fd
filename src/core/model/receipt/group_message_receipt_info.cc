/*
 * Implements the value operations and text form of a group message's receipt counts. The special
 * members are defaulted, so a new field is copied and moved without changes here, but it reaches
 * the text only when ToString is extended.
 */
#include "core/model/receipt/group_message_receipt_info.h"

#include "core/model/internal/text_format.h"

namespace im {

GroupMessageReceiptInfo::GroupMessageReceiptInfo() = default;
GroupMessageReceiptInfo::GroupMessageReceiptInfo(const GroupMessageReceiptInfo&) = default;
GroupMessageReceiptInfo::GroupMessageReceiptInfo(GroupMessageReceiptInfo&&) noexcept = default;
GroupMessageReceiptInfo& GroupMessageReceiptInfo::operator=(const GroupMessageReceiptInfo&) = default;
GroupMessageReceiptInfo& GroupMessageReceiptInfo::operator=(GroupMessageReceiptInfo&&) noexcept = default;
GroupMessageReceiptInfo::~GroupMessageReceiptInfo() = default;

std::string GroupMessageReceiptInfo::ToString() const {
  // Sequence 7 with 3 read and 2 unread gives message_sequence:7 and ends in
  // read_count:3|unread_count:2.
  return internal::Format("group_id:%s|message_sequence:%u|message_id:%s|read_count:%u|unread_count:%u",
                          group_id.c_str(), message_sequence, message_id.c_str(), read_count, unread_count);
}

}  // namespace im
