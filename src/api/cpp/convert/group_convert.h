// Conversions from the engine's group member and group change records to the
// interface's group values. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_GROUP_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_GROUP_CONVERT_H_

#include <vector>

#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_change_item.h"
#include "core/model/group_result/group_member_operation_result.h"
#include "core/model/group_result/group_topic_info.h"
#include "nerova/V2KEVGroup.h"

// Role unchanged, muteUntil the shut-up time, joinTime widened, custom
// fields as bytes; modifyFlag 0.
V2KEVGroupMemberFullInfo ConvertToV2KEVGroupMemberFullInfo(const im::GroupMemberInfo& member);
// The member-information part of the full record.
V2KEVGroupMemberInfo ConvertToV2KEVGroupMemberInfo(const im::GroupMemberInfo& member);
NQV2KEVGroupMemberInfoVector ConvertToNQV2KEVGroupMemberInfoVector(const std::vector<im::GroupMemberInfo>& members);
NQV2KEVGroupMemberFullInfoVector ConvertToNQV2KEVGroupMemberFullInfoVector(
    const std::vector<im::GroupMemberInfo>& members);
// The five texts of a member, nothing else.
im::GroupMemberInfo ConvertToIMGroupMemberInfo(const V2KEVGroupMemberInfo& member);
// Every field of the full record back (the five texts, role, join time,
// mute-until, online flag, custom values as byte strings); no group ID.
im::GroupMemberInfo ConvertToIMGroupMemberFullInfo(const V2KEVGroupMemberFullInfo& member);

// The engine's per-user codes 2 to 5 give 1 to 4; anything else 0.
uint32_t ConvertToV2KEVGroupMemberResult(uint32_t engine_result);
NQV2KEVGroupMemberOperationResultVector ConvertToNQV2KEVGroupMemberOperationResultVector(
    const std::vector<im::GroupMemberOperationResult>& results);

// The kind by ConvertToV2KEVGroupInfoChangeType; the owner's user ID for an
// owner change, the text otherwise; all-muted true for the engine's 1; the
// receive option (2 gives 1, 3 gives 2, else 0) and the add and approve
// options (1 gives 0, 2 gives 1, else 2) in intValue.
V2KEVGroupChangeInfo ConvertToV2KEVGroupChangeInfo(const im::GroupInfoChangeItem& change);
V2KEVGroupMemberChangeInfo ConvertToV2KEVGroupMemberChangeInfo(const im::GroupMemberInfoChangeItem& change);

// The topic's fields from its group record (receive option: 2 gives 1, 3
// gives 2, else 0) and, when it has a conversation, the conversation's
// unread count, mentions, draft and last message.
V2KEVTopicInfo ConvertToV2KEVTopicInfo(const im::GroupTopicInfo& topic);

#endif  // NEROVA_API_CPP_CONVERT_GROUP_CONVERT_H_
