#include "api/objc/V2KEVManager+Friendship.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVEngineObserver.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/holder/KEVFriendInfo.h"
#include "api/objc/operation/KEVFriendshipViews.h"
#include "api/objc/operation/KEVObjectResult.h"
#include "api/objc/value/V2KEVFriendAddApplication.h"
#include "api/objc/value/V2KEVFriendInfo.h"
#include "api/objc/value/V2KEVFriendSearchParam.h"
#include "core/engine/im_engine.h"
#include "core/model/enums/doru_types.h"
#include "core/model/friend/friend_search_param.h"
#include "core/model/friend_request/add_friend_param.h"

namespace {

constexpr NSUInteger kMaxFriendSearchKeywords = 5;

// Every element as text, in enumeration order (another class gives an
// empty text, which the engine refuses for the users it names).
std::vector<std::string> UserIDVector(NSArray* list) {
  std::vector<std::string> ids;
  ids.reserve([list count]);
  for (id user_id in list) ids.push_back([KEVConvert convertToNativeString:user_id]);
  return ids;
}

im::FriendType NativeFriendType(NSInteger type) {
  return static_cast<im::FriendType>([KEVConvert convertToNativeFriendType:type]);
}

}  // namespace

@implementation V2KEVManager (Friendship)

- (void)setFriendListener:(id<V2KEVFriendshipListener>)listener {
  [self engineObserver]->SetFriendListener(listener);
}

- (void)addFriendListener:(id<V2KEVFriendshipListener>)listener {
  [self engineObserver]->AddFriendListener(listener);
}

- (void)removeFriendListener:(id<V2KEVFriendshipListener>)listener {
  [self engineObserver]->RemoveFriendListener(listener);
}

- (void)getFriendList:(V2KEVFriendInfoListSucc)succ fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:im::kDoruComponentContacts];
  im::IMEngine::GetInstance()->GetFriendList(
      KEVObjectResult(succ, fail, [](const std::vector<im::FriendInfo>& friends) { return KEVFriendInfoViews(friends); }));
}

- (void)getFriendsInfo:(NSArray*)userIDList succ:(V2KEVFriendInfoResultListSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is nil");
  if (!KEVIsString([userIDList firstObject])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid userIDList");
  im::IMEngine::GetInstance()->GetFriendsInfo(
      UserIDVector(userIDList), KEVObjectResult(succ, fail, [](const std::vector<im::FriendInfoGetResult>& results) {
        return KEVFriendInfoResultViews(results);
      }));
}

- (void)searchFriends:(V2KEVFriendSearchParam*)searchParam
                 succ:(V2KEVFriendInfoResultListSucc)succ
                 fail:(V2KEVFail)fail {
  if (!KEVIsKind(searchParam, [V2KEVFriendSearchParam class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"searchParam is invalid");
  }
  NSArray* keywords = [searchParam keywordList];
  if (!KEVIsNonEmptyArray(keywords) || [keywords count] > kMaxFriendSearchKeywords) {
    return KEVFailNow(fail, kKEVInvalidParam, @"searchParam.keywordList is invalid");
  }
  im::FriendSearchParam param;
  for (id keyword in keywords) {
    // Counted before empty ones are dropped: only empty keywords pass here
    // and the engine refuses the empty list.
    if (KEVIsNonEmptyString(keyword)) param.keyword_list.push_back([KEVConvert convertToNativeString:keyword]);
  }
  if ([searchParam isSearchUserID]) param.search_field_list.push_back(1);
  if ([searchParam isSearchNickName]) param.search_field_list.push_back(2);
  if ([searchParam isSearchRemark]) param.search_field_list.push_back(4);
  im::IMEngine::GetInstance()->SearchFriends(
      param, KEVObjectResult(succ, fail, [](const std::vector<im::FriendInfoGetResult>& results) {
        return KEVFriendInfoResultViews(results);
      }));
}

- (void)setFriendInfo:(V2KEVFriendInfo*)info succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsKind(info, [V2KEVFriendInfo class])) return KEVFailNow(fail, kKEVInvalidParam, @"info is nil");
  if (!KEVIsNonEmptyString([info userID])) return KEVFailNow(fail, kKEVInvalidParam, @"userID is nil");
  KEVFriendInfo* holder = [info getFriendInfo];
  std::vector<im::UserInfoItem> items;
  if (holder != nil) items = [holder getModifyItemList];
  if (items.empty()) return KEVFailNow(fail, kKEVInvalidParam, @"invalid params");
  im::IMEngine::GetInstance()->SetFriendInfo([KEVConvert convertToNativeString:[info userID]], items,
                                             KEVResultCallback(succ, fail));
}

- (void)addFriend:(V2KEVFriendAddApplication*)application
             succ:(V2KEVFriendOperationResultSucc)succ
             fail:(V2KEVFail)fail {
  if (!KEVIsKind(application, [V2KEVFriendAddApplication class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"application is invalid");
  }
  // An empty ID passes here; the engine refuses it.
  if ([application userID] == nil) return KEVFailNow(fail, kKEVInvalidParam, @"userID is invalid");
  im::AddFriendParam param;
  param.user_id = [KEVConvert convertToNativeString:[application userID]];
  param.remark = [KEVConvert convertToNativeString:[application friendRemark]];
  param.group_name = [KEVConvert convertToNativeString:[application friendGroup]];
  param.add_wording = [KEVConvert convertToNativeString:[application addWording]];
  param.add_source = [KEVConvert convertToNativeString:[application addSource]];
  param.add_type = [KEVConvert convertToNativeFriendType:[application addType]];
  im::IMEngine::GetInstance()->AddFriend(param, KEVObjectResult(succ, fail, [](const im::FriendOperationResult& r) {
                                           return KEVFriendOperationResultView(r);
                                         }));
}

- (void)deleteFromFriendList:(NSArray*)userIDList
                  deleteType:(NSInteger)deleteType
                        succ:(V2KEVFriendOperationResultListSucc)succ
                        fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  im::IMEngine::GetInstance()->DeleteFriends(
      UserIDVector(userIDList), NativeFriendType(deleteType),
      KEVObjectResult(succ, fail, [](const std::vector<im::FriendOperationResult>& results) {
        return KEVFriendOperationResultViews(results);
      }));
}

- (void)checkFriend:(NSArray*)userIDList
          checkType:(NSInteger)checkType
               succ:(V2KEVFriendCheckResultListSucc)succ
               fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  im::IMEngine::GetInstance()->CheckFriends(
      UserIDVector(userIDList), NativeFriendType(checkType),
      KEVObjectResult(succ, fail, [](const std::vector<im::FriendCheckResult>& results) {
        return KEVFriendCheckResultViews(results);
      }));
}

@end
