// The pieces that the group operations' result functions share: posting a
// success block with one converted object, the list of group IDs or user
// IDs an operation sends, and the public objects made from engine group
// records. Called on the caller's thread (the lists) or the engine's logic
// thread (the rest); posted blocks run on the main queue. Stateless.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_GROUP_RESULTS_H_
#define NEROVA_API_OBJC_OPERATION_KEV_GROUP_RESULTS_H_

#import <Foundation/Foundation.h>

#include <string>
#include <vector>

#include "api/objc/KEVBlock.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/operation/KEVObjectResult.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_result/group_member_operation_result.h"

// The result of checking an ID list that the app passed.
enum class KEVIDListCheck {
  kOk,
  kNil,       // nil, or not an array
  kInvalid,   // an element that is not a string
  kEmpty,     // no usable ID left
};

// Checks |list| and fills |ids| with its strings, in order; empty strings
// are kept unless |skip_empty|.
KEVIDListCheck KEVCollectIDs(id list, bool skip_empty, std::vector<std::string>* ids);

// One V2KEVGroupInfo per engine record, in order (autoreleased).
NSMutableArray* KEVGroupInfoViews(const std::vector<im::GroupInfo>& infos);
// One V2KEVGroupMemberFullInfo per engine record, in order (autoreleased).
NSMutableArray* KEVGroupMemberViews(const std::vector<im::GroupMemberInfo>& members);
// One V2KEVGroupMemberOperationResult per engine result, in order.
NSMutableArray* KEVGroupMemberResultViews(const std::vector<im::GroupMemberOperationResult>& results);
// UTF-8 text as an NSString; never nil (an empty or broken text gives @"").
NSString* KEVNonNilString(const std::string& text);

#endif  // NEROVA_API_OBJC_OPERATION_KEV_GROUP_RESULTS_H_
