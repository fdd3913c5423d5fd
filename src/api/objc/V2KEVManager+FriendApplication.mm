#include "api/objc/V2KEVManager+FriendApplication.h"

#include <set>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/operation/KEVFriendshipViews.h"
#include "api/objc/operation/KEVObjectResult.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "core/engine/im_engine.h"
#include "core/model/friend_request/friend_response.h"

namespace {

constexpr int32_t kResponseAgree = 1;
constexpr int32_t kResponseAgreeAndAdd = 2;
constexpr int32_t kResponseReject = 3;

std::vector<std::string> TextVector(NSArray* list) {
  std::vector<std::string> texts;
  for (id text in list) texts.push_back([KEVConvert convertToNativeString:text]);
  return texts;
}

// Names of length 0 (and objects that are not strings) are left out.
std::vector<std::string> NameVector(NSArray* list) {
  std::vector<std::string> names;
  if (!KEVIsArray(list)) return names;
  for (id name in list) {
    if (KEVIsNonEmptyString(name)) names.push_back([KEVConvert convertToNativeString:name]);
  }
  return names;
}

auto FriendOperationListResult(V2KEVFriendOperationResultListSucc succ, V2KEVFail fail) {
  return KEVObjectResult(succ, fail, [](const std::vector<im::FriendOperationResult>& results) {
    return KEVFriendOperationResultViews(results);
  });
}

}  // namespace

@implementation V2KEVManager (FriendApplication)

- (void)getFriendApplicationList:(V2KEVFriendApplicationResultSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetFriendApplicationList(KEVObjectResult(
      succ, fail, [](uint64_t unread, const std::vector<im::FriendApplication>& applications) {
        return KEVFriendApplicationResultView(unread, applications);
      }));
}

- (void)respondFriendApplication:(V2KEVFriendApplication*)application
                    responseType:(int32_t)responseType
                            succ:(V2KEVFriendOperationResultSucc)succ
                            fail:(V2KEVFail)fail {
  if (!KEVIsKind(application, [V2KEVFriendApplication class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"application is invalid");
  }
  if (!KEVIsNonEmptyString([application userID])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"application -> userID is invalid");
  }
  im::FriendResponse response;
  response.user_id = [KEVConvert convertToNativeString:[application userID]];
  response.response_type = responseType;
  im::IMEngine::GetInstance()->RespondFriendApplication(
      response,
      KEVObjectResult(succ, fail, [](const im::FriendOperationResult& r) { return KEVFriendOperationResultView(r); }));
}

- (void)acceptFriendApplication:(V2KEVFriendApplication*)application
                           type:(NSInteger)type
                           succ:(V2KEVFriendOperationResultSucc)succ
                           fail:(V2KEVFail)fail {
  // Another accept type leaves the response type 0, which the engine refuses.
  const int32_t response = type == 0 ? kResponseAgree : type == 1 ? kResponseAgreeAndAdd : 0;
  [self respondFriendApplication:application responseType:response succ:succ fail:fail];
}

- (void)refuseFriendApplication:(V2KEVFriendApplication*)application
                           succ:(V2KEVFriendOperationResultSucc)succ
                           fail:(V2KEVFail)fail {
  [self respondFriendApplication:application responseType:kResponseReject succ:succ fail:fail];
}

- (void)deleteFriendApplication:(V2KEVFriendApplication*)application succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsKind(application, [V2KEVFriendApplication class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"application is invalid");
  }
  if (!KEVIsNonEmptyString([application userID])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"application -> userID is invalid");
  }
  std::set<std::string> ids{[KEVConvert convertToNativeString:[application userID]]};
  auto type = static_cast<im::FriendApplicationType>(
      [KEVConvert convertToNativeFriendApplicationType:[application type]]);
  KEVBlock<V2KEVSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->DeleteFriendApplication(
      ids, type,
      [on_succ, on_fail](int32_t code, const std::string& desc,
                         const std::vector<im::FriendOperationResult>& results) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        // One user was named: the service's refusal for it is the answer.
        if (!results.empty() && results.front().result_code != 0) {
          return KEVPostFailure(on_fail, static_cast<int32_t>(results.front().result_code),
                                results.front().result_info);
        }
        KEVPostSuccess(on_succ);
      });
}

- (void)setFriendApplicationRead:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  // 0: the engine takes the server's current time.
  im::IMEngine::GetInstance()->SetFriendApplicationListRead(0, KEVResultCallback(succ, fail));
}

- (void)addToBlackList:(NSArray*)userIDList succ:(V2KEVFriendOperationResultListSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  im::IMEngine::GetInstance()->AddToBlackList(TextVector(userIDList), FriendOperationListResult(succ, fail));
}

- (void)deleteFromBlackList:(NSArray*)userIDList succ:(V2KEVFriendOperationResultListSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  im::IMEngine::GetInstance()->DeleteFromBlackList(TextVector(userIDList), FriendOperationListResult(succ, fail));
}

- (void)getBlackList:(V2KEVFriendInfoListSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetBlackList(
      KEVObjectResult(succ, fail, [](const std::vector<im::FriendInfo>& friends) { return KEVFriendInfoViews(friends); }));
}

- (void)createFriendGroup:(NSString*)groupName
               userIDList:(NSArray*)userIDList
                     succ:(V2KEVFriendOperationResultListSucc)succ
                     fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  std::vector<std::string> ids;
  if (KEVIsArray(userIDList)) ids = TextVector(userIDList);
  im::IMEngine::GetInstance()->CreateFriendGroup([KEVConvert convertToNativeString:groupName], ids,
                                                 FriendOperationListResult(succ, fail));
}

- (void)getFriendGroupList:(NSArray*)groupNameList succ:(V2KEVFriendGroupListSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetFriendGroups(
      NameVector(groupNameList),
      KEVObjectResult(succ, fail, [](const std::vector<im::FriendGroup>& groups) { return KEVFriendGroupViews(groups); }));
}

- (void)deleteFriendGroup:(NSArray*)groupNameList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyArray(groupNameList)) return KEVFailNow(fail, kKEVInvalidParam, @"groupNames is invalid");
  std::vector<std::string> names = NameVector(groupNameList);
  if (names.empty()) return KEVFailNow(fail, kKEVInvalidParam, @"groupNames is empty");
  im::IMEngine::GetInstance()->DeleteFriendGroup(names, KEVResultCallback(succ, fail));
}

- (void)renameFriendGroup:(NSString*)oldName newName:(NSString*)newName succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(oldName)) return KEVFailNow(fail, kKEVInvalidParam, @"oldName is invalid");
  if (!KEVIsNonEmptyString(newName)) return KEVFailNow(fail, kKEVInvalidParam, @"newName is invalid");
  im::IMEngine::GetInstance()->RenameFriendGroup([KEVConvert convertToNativeString:oldName],
                                                 [KEVConvert convertToNativeString:newName],
                                                 KEVResultCallback(succ, fail));
}

- (void)addFriendsToFriendGroup:(NSString*)groupName
                     userIDList:(NSArray*)userIDList
                           succ:(V2KEVFriendOperationResultListSucc)succ
                           fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"identifiers is invalid");
  im::IMEngine::GetInstance()->AddFriendsToFriendGroup([KEVConvert convertToNativeString:groupName],
                                                       TextVector(userIDList), FriendOperationListResult(succ, fail));
}

- (void)deleteFriendsFromFriendGroup:(NSString*)groupName
                          userIDList:(NSArray*)userIDList
                                succ:(V2KEVFriendOperationResultListSucc)succ
                                fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  if (!KEVIsNonEmptyArray(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"identifiers is invalid");
  im::IMEngine::GetInstance()->DeleteFriendsFromFriendGroup([KEVConvert convertToNativeString:groupName],
                                                            TextVector(userIDList), FriendOperationListResult(succ, fail));
}

@end
