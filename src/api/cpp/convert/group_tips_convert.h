// Conversions of a group tips element between the engine's element and the
// interface's V2KEVGroupTipsElem, with the tips kinds and the member and
// change records they carry. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_GROUP_TIPS_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_GROUP_TIPS_CONVERT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_change_item.h"
#include "core/model/group_element/group_tips_element.h"
#include "nerova/V2KEVGroup.h"

// The engine's kinds 1 to 7 give 2 to 8, except that a join (1) gives 1, or
// 2 (invited) in a group whose type text is "Private"; anything else 0.
uint32_t ConvertToV2KEVGroupTipsType(int32_t engine_type, const std::string& group_type);
// 1 and 2 give the engine's join (1); 3 to 8 give 2 to 7; anything else 0.
int32_t ConvertToIMGroupTipsType(uint32_t type);
// The interface's change kinds 1 to 6 keep their number; anything else 0.
int32_t ConvertToIMGroupInfoChangeType(int32_t type);

// The kind by ConvertToIMGroupInfoChangeType, the key, and the text: the new
// owner's user ID for an owner change, the value otherwise.
im::GroupInfoChangeItem ConvertToIMGroupInfoChangeItem(const V2KEVGroupChangeInfo& change);
im::GroupMemberInfoChangeItem ConvertToIMGroupMemberInfoChangeItem(const V2KEVGroupMemberChangeInfo& change);

// A new interface element: the group ID, the kind, the operator's and the
// targets' five member texts, the change records and the member count.
V2KEVGroupTipsElem* ConvertToV2KEVGroupTipsElem(const im::GroupTipsElement& element);
// A new engine element from the same fields.
std::unique_ptr<im::GroupTipsElement> ConvertToIMGroupTipsElement(const V2KEVGroupTipsElem& element);

#endif  // NEROVA_API_CPP_CONVERT_GROUP_TIPS_CONVERT_H_
