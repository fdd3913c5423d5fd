/*
 * Gives the mention its copy and move operations and its log text, which Message::ToBriefString
 * joins into a list.
 */
#include "core/model/message/message_group_at_info.h"

namespace im {

MessageGroupAtInfo::MessageGroupAtInfo() = default;
MessageGroupAtInfo::MessageGroupAtInfo(const MessageGroupAtInfo&) = default;
MessageGroupAtInfo::MessageGroupAtInfo(MessageGroupAtInfo&&) noexcept = default;
MessageGroupAtInfo& MessageGroupAtInfo::operator=(const MessageGroupAtInfo&) = default;
MessageGroupAtInfo& MessageGroupAtInfo::operator=(MessageGroupAtInfo&&) noexcept = default;
MessageGroupAtInfo::~MessageGroupAtInfo() = default;

// The flag wins: with is_at_all set, user_id is ignored even when filled.
std::string MessageGroupAtInfo::ToString() const { return is_at_all ? "@All" : "@" + user_id; }

}  // namespace im
