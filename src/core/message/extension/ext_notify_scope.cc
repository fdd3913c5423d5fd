/*
 * Decides whether a message key carried by a notification concerns this user's C2C chat or fits
 * the group the carrier message came through.
 */
#include "core/message/extension/ext_notify_scope.h"

#include "core/engine/util/module_util.h"

bool ExtNotifyNamesUserMessage(const im::Message& carrier, const im::MessageKey& key) {
  constexpr int32_t kC2C = 1;
  constexpr int32_t kGroup = 2;
  if (key.message_type == kC2C) {
    const uint64_t self = GetSelfTinyID();
    return IsValidTinyID(self) && (key.sender_tiny_id == self || key.receiver_tiny_id == self);
  }
  if (key.message_type != kGroup || key.group_id.empty()) return false;
  // A carrier that is not a group message has no group to compare, so any non-empty group ID
  // passes.
  if (carrier.message_type != kGroup) return true;
  return carrier.group_id == key.group_id ||
         (IsTopicID(key.group_id) && GetCommunityIDFromTopicID(key.group_id) == carrier.group_id);
}
