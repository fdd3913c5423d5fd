#include "api/objc/V2KEVManager+GroupBasics.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVEngineObserver.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "core/engine/im_engine.h"

namespace {

}  // namespace

@implementation V2KEVManager (GroupBasics)

- (void)setGroupListener:(id<V2KEVGroupListener>)listener {
  // nil clears the set-style listener; another class is ignored.
  if (listener != nil && !KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->SetGroupListener(listener);
}

- (void)addGroupListener:(id<V2KEVGroupListener>)listener {
  if (!KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->AddGroupListener(listener);
}

- (void)removeGroupListener:(id<V2KEVGroupListener>)listener {
  if (!KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->RemoveGroupListener(listener);
}

- (void)createGroup:(NSString*)groupType
            groupID:(NSString*)groupID
          groupName:(NSString*)groupName
               succ:(V2KEVCreateGroupSucc)succ
               fail:(V2KEVFail)fail {
  if (!KEVIsString(groupType)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupType");
  if (!KEVIsString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupName");
  if (groupID != nil && !KEVIsString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  im::GroupInfo info;
  info.group_type = KEVNativeText(groupType);
  info.group_name = KEVNativeText(groupName);
  if ([groupID length] != 0) info.group_id = KEVNativeText(groupID);
  KEVBlock<V2KEVCreateGroupSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->CreateGroup(
      info, {}, [on_succ, on_fail](int32_t code, const std::string& desc, const std::string& group_id) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        KEVPostObject(on_succ, [KEVConvert convertToOCString:group_id]);
      });
}

- (void)joinGroup:(NSString*)groupID msg:(NSString*)msg succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  KEVResultCallback result(succ, fail);
  im::IMEngine::GetInstance()->JoinGroup(KEVNativeText(groupID), KEVNativeText(msg),
                                         [result](int32_t code, const std::string& desc, bool) { result(code, desc); });
}

- (void)quitGroup:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  im::IMEngine::GetInstance()->QuitGroup(KEVNativeText(groupID), KEVResultCallback(succ, fail));
}

- (void)dismissGroup:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  im::IMEngine::GetInstance()->DeleteGroup(KEVNativeText(groupID), KEVResultCallback(succ, fail));
}

- (void)getUsersInfo:(NSArray*)userIDList succ:(V2KEVUserFullInfoListSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  switch (KEVCollectIDs(userIDList, /*skip_empty=*/true, &ids)) {
    case KEVIDListCheck::kNil:
      return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is nil");
    case KEVIDListCheck::kInvalid:
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid userIDList");
    case KEVIDListCheck::kEmpty:
      return KEVFailNow(fail, kKEVInvalidParam, @"empty userIDList");
    case KEVIDListCheck::kOk:
      break;
  }
  KEVBlock<V2KEVUserFullInfoListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetUsersInfo(
      ids, {}, [on_succ, on_fail](int32_t code, const std::string& desc, const std::vector<im::UserInfo>& infos) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:infos.size()];
        for (const im::UserInfo& info : infos) {
          KEVUserFullInfo* holder = [[[KEVUserFullInfo alloc] initWithNativeInfo:&info] autorelease];
          [views addObject:[[[V2KEVUserFullInfo alloc] initWithUserFullInfo:holder] autorelease]];
        }
        KEVPostObject(on_succ, views);
      });
}

- (void)subscribeUserInfo:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  if (KEVCollectIDs(userIDList, /*skip_empty=*/false, &ids) != KEVIDListCheck::kOk) {
    return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  }
  im::IMEngine::GetInstance()->SubscribeUserInfo(ids, KEVResultCallback(succ, fail));
}

- (void)unsubscribeUserInfo:(NSArray*)userIDList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  if (userIDList != nil && KEVCollectIDs(userIDList, /*skip_empty=*/false, &ids) == KEVIDListCheck::kInvalid) {
    return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  }
  im::IMEngine::GetInstance()->UnsubscribeUserInfo(ids, KEVResultCallback(succ, fail));
}

@end
