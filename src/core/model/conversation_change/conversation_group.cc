/*
 * Orders groups by number so that they can be map keys; the other members are defaulted.
 */
#include "core/model/conversation_change/conversation_group.h"

namespace im {

ConversationGroup::ConversationGroup() = default;
ConversationGroup::ConversationGroup(const ConversationGroup&) = default;
ConversationGroup::ConversationGroup(ConversationGroup&&) noexcept = default;
ConversationGroup& ConversationGroup::operator=(const ConversationGroup&) = default;
ConversationGroup& ConversationGroup::operator=(ConversationGroup&&) noexcept = default;
ConversationGroup::~ConversationGroup() = default;

// Inserting number 7 named B into a map that already holds 7 named A keeps A as the key.
bool ConversationGroup::operator<(const ConversationGroup& other) const { return group_id < other.group_id; }

}  // namespace im
