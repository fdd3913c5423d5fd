// Conversions of join applications and community topics between the engine's
// records and the interface's values. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_GROUP_APPLICATION_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_GROUP_APPLICATION_CONVERT_H_

#include <vector>

#include "core/model/group_result/group_application.h"
#include "core/model/group_result/group_topic_info.h"
#include "core/model/group_result/group_topic_operation_result.h"
#include "nerova/V2KEVGroup.h"

// The fields (type and status: 2 gives 1, 3 gives 2, else 0; result: 2
// gives 0 "refuse", else 1) and an owned copy of |application| kept in the
// value.
V2KEVGroupApplication ConvertToV2KEVGroupApplication(const im::GroupApplication& application);
// The kept record when the value has one, whatever its fields say since;
// else the fields (type and status 0, 1, 2 give 1, 2, 3, else 0; result 1
// gives 1 "agree", 0 gives 2 "refuse", else 0).
im::GroupApplication ConvertToIMGroupApplication(const V2KEVGroupApplication& application);

// The topic's group record (type "Community", the support-topic flag set,
// receive option as the engine numbers it) and a group conversation whose
// ID is the topic ID, with the unread count, a draft holding draftText (empty
// or not) and, when set, the last message.
im::GroupTopicInfo ConvertToIMGroupTopicInfo(const V2KEVTopicInfo& topic);

NQV2KEVTopicInfoResultVector ConvertToNQV2KEVTopicInfoResultVector(const std::vector<im::GroupTopicInfo>& topics);
NQV2KEVTopicOperationResultVector ConvertToNQV2KEVTopicOperationResultVector(
    const std::vector<im::GroupTopicOperationResult>& results);

#endif  // NEROVA_API_CPP_CONVERT_GROUP_APPLICATION_CONVERT_H_
