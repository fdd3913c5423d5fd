// The public objects of the friendship operations made from the engine's
// records, in the engine's order (new, autoreleased arrays; never nil).
// Called on the engine's logic thread from the result functions. Stateless.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_FRIENDSHIP_VIEWS_H_
#define NEROVA_API_OBJC_OPERATION_KEV_FRIENDSHIP_VIEWS_H_

#import <Foundation/Foundation.h>

#include <vector>

#include "core/model/friend/friend_group.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"

@class V2KEVFriendApplicationResult;
@class V2KEVFriendInfo;
@class V2KEVFriendOperationResult;

V2KEVFriendInfo* KEVFriendInfoView(const im::FriendInfo& info);
NSMutableArray* KEVFriendInfoViews(const std::vector<im::FriendInfo>& friends);
NSMutableArray* KEVFriendInfoResultViews(const std::vector<im::FriendInfoGetResult>& results);
V2KEVFriendOperationResult* KEVFriendOperationResultView(const im::FriendOperationResult& result);
NSMutableArray* KEVFriendOperationResultViews(const std::vector<im::FriendOperationResult>& results);
NSMutableArray* KEVFriendCheckResultViews(const std::vector<im::FriendCheckResult>& results);
V2KEVFriendApplicationResult* KEVFriendApplicationResultView(uint64_t unread_count,
                                                             const std::vector<im::FriendApplication>& applications);
NSMutableArray* KEVFriendGroupViews(const std::vector<im::FriendGroup>& groups);

#endif  // NEROVA_API_OBJC_OPERATION_KEV_FRIENDSHIP_VIEWS_H_
