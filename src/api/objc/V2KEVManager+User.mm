#include "api/objc/V2KEVManager+User.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/holder/KEVUserStatus.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVObjectResult.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVUserStatus.h"
#include "core/engine/im_engine.h"

@implementation V2KEVManager (User)

- (void)setSelfInfo:(V2KEVUserFullInfo*)info succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  KEVUserFullInfo* holder = KEVIsKind(info, [V2KEVUserInfo class]) ? [info getUserFullInfo] : nil;
  std::vector<im::UserInfoItem> items;
  if (holder != nil) items = [holder getModifyItemList];
  if (items.empty()) return KEVFailNow(fail, kKEVInvalidParam, @"invalid params");
  im::IMEngine::GetInstance()->SetSelfInfo(items, KEVResultCallback(succ, fail));
}

- (void)getUserStatus:(NSArray*)userIDList succ:(V2KEVUserStatusListSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  if (KEVCollectIDs(userIDList, /*skip_empty=*/false, &ids) != KEVIDListCheck::kOk) {
    return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  }
  im::IMEngine::GetInstance()->GetUserStatus(
      ids, KEVObjectResult(succ, fail, [](const std::vector<im::UserStatus>& statuses) {
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:statuses.size()];
        for (const im::UserStatus& status : statuses) {
          KEVUserStatus* holder = [KEVConvert convertToOCUserStatus:status];
          [views addObject:[[[V2KEVUserStatus alloc] initWithUserStatus:holder] autorelease]];
        }
        return views;
      }));
}

- (void)setSelfStatus:(V2KEVUserStatus*)status succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsKind(status, [V2KEVUserStatus class])) return KEVFailNow(fail, kKEVInvalidParam, @"status is invalid");
  // Only the user's own text is sent; the rest is the server's to say.
  im::UserStatus native;
  native.custom_status = [KEVConvert convertToNativeString:[status customStatus]];
  im::IMEngine::GetInstance()->SetSelfStatus(native, KEVResultCallback(succ, fail));
}

- (void)subscribeUserStatus:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  if (KEVCollectIDs(userIDList, /*skip_empty=*/false, &ids) != KEVIDListCheck::kOk) {
    return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  }
  im::IMEngine::GetInstance()->SubscribeUserStatus(ids, KEVResultCallback(succ, fail));
}

- (void)unsubscribeUserStatus:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  if (userIDList != nil && KEVCollectIDs(userIDList, /*skip_empty=*/false, &ids) == KEVIDListCheck::kInvalid) {
    return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  }
  im::IMEngine::GetInstance()->UnsubscribeUserStatus(ids, KEVResultCallback(succ, fail));
}

@end
