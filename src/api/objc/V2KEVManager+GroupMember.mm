#include "api/objc/V2KEVManager+GroupMember.h"

#include <map>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVGroupMemberFullInfo.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVGroupMemberFullInfo.h"
#include "api/objc/value/V2KEVGroupMemberSearchParam.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_search/group_member_search_param.h"

namespace {

using MemberResults = std::vector<im::GroupMemberOperationResult>;

// The interface's member filter in the engine's numbering.
uint32_t NativeFilter(uint32_t filter) {
  switch (filter) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      return filter;
  }
}

im::IMResultCallback<const MemberResults&> MemberResultList(V2KEVGroupMemberOperationResultListSucc succ,
                                                            V2KEVFail fail) {
  KEVBlock<V2KEVGroupMemberOperationResultListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, const MemberResults& results) {
    KEVScopedPool pool;
    if (code != 0) return KEVPostFailure(on_fail, code, desc);
    KEVPostObject(on_succ, KEVGroupMemberResultViews(results));
  };
}

// The checks of a removal's member list; nil when it passes.
NSString* RemovalListError(id list, std::vector<std::string>* ids) {
  switch (KEVCollectIDs(list, /*skip_empty=*/false, ids)) {
    case KEVIDListCheck::kNil:
      return @"memberList is nil";
    case KEVIDListCheck::kInvalid:
      return @"invalid memberList";
    case KEVIDListCheck::kEmpty:
      return @"empty memberList";
    case KEVIDListCheck::kOk:
      return nil;
  }
  return nil;
}

void SetMember(const std::string& group_id, const std::string& user_id, uint32_t flag, uint32_t role,
               uint32_t shutup_time, V2KEVSucc succ, V2KEVFail fail) {
  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = group_id;
  param.member_info.user_id = user_id;
  param.member_info.role = role;
  param.member_info.shutup_time = shutup_time;
  param.modify_flag = flag;
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, KEVResultCallback(succ, fail));
}

}  // namespace

@implementation V2KEVManager (GroupMember)

- (void)getGroupMemberList:(NSString*)groupID
                    filter:(uint32_t)filter
                   nextSeq:(uint64_t)nextSeq
                      succ:(V2KEVGroupMemberInfoResultSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  KEVBlock<V2KEVGroupMemberInfoResultSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupMemberList(
      KEVNativeText(groupID), NativeFilter(filter), nextSeq,
      [on_succ, on_fail](int32_t code, const std::string& desc, uint64_t next,
                         const std::vector<im::GroupMemberInfo>& members) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        KEVRetained<NSMutableArray*> views(KEVGroupMemberViews(members));
        KEVBlock<V2KEVGroupMemberInfoResultSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(next, views.get());
        });
      });
}

- (void)getGroupMembersInfo:(NSString*)groupID
                 memberList:(NSArray*)memberList
                       succ:(V2KEVGroupMemberInfoListSucc)succ
                       fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  std::vector<std::string> ids;
  if (NSString* error = RemovalListError(memberList, &ids)) return KEVFailNow(fail, kKEVInvalidParam, error);
  KEVBlock<V2KEVGroupMemberInfoListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupMembersInfo(
      KEVNativeText(groupID), ids,
      [on_succ, on_fail](int32_t code, const std::string& desc, const std::vector<im::GroupMemberInfo>& members) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        KEVPostObject(on_succ, KEVGroupMemberViews(members));
      });
}

- (void)searchGroupMembers:(V2KEVGroupMemberSearchParam*)param
                      succ:(V2KEVGroupMemberInfoListSearchSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsKind(param, [V2KEVGroupMemberSearchParam class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid searchParam");
  }
  NSArray* keywords = [param keywordList];
  if (!KEVIsArrayOf(keywords, [NSString class]) || [keywords count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid keywordList");
  }
  NSArray* groups = [param groupIDList];
  if (groups != nil && !KEVIsArrayOf(groups, [NSString class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupIDList");
  }
  im::GroupMemberSearchParam search;
  for (NSString* group_id in groups) {
    if ([group_id length] != 0) search.group_id_list.push_back(KEVNativeText(group_id));
  }
  for (NSString* keyword in keywords) {
    if ([keyword length] != 0) search.keyword_list.push_back(KEVNativeText(keyword));
  }
  if ([param isSearchMemberUserID]) search.search_field_list.push_back(1);
  if ([param isSearchMemberNickName]) search.search_field_list.push_back(2);
  if ([param isSearchMemberRemark]) search.search_field_list.push_back(4);
  if ([param isSearchMemberNameCard]) search.search_field_list.push_back(8);
  KEVBlock<V2KEVGroupMemberInfoListSearchSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->SearchGroupMembers(
      search, [on_succ, on_fail](int32_t code, const std::string& desc,
                                 const std::map<std::string, std::vector<im::GroupMemberInfo>>& found) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableDictionary* result = [NSMutableDictionary dictionaryWithCapacity:found.size()];
        for (const auto& [group_id, members] : found) {
          NSString* key = [KEVConvert convertToOCString:group_id];
          NSMutableArray* views = KEVGroupMemberViews(members);
          if (key != nil && [views count] != 0) [result setObject:[[views copy] autorelease] forKey:key];
        }
        KEVPostObject(on_succ, result);
      });
}

- (void)setGroupMemberInfo:(NSString*)groupID
                      info:(V2KEVGroupMemberFullInfo*)info
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsKind(info, [V2KEVGroupMemberInfo class])) return KEVFailNow(fail, kKEVInvalidParam, @"null info");
  KEVGroupMemberFullInfo* holder = [info getGroupMemberInfo];
  if ([holder modifyFlag] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"invalid member info");
  if ([holder customInfoRefused]) return KEVFailNow(fail, kKEVInvalidParam, @"invalid customInfo");
  im::GroupMemberInfoModifyParam param;
  param.member_info = [KEVConvert convertToNativeGroupMemberInfo:holder];
  param.member_info.group_id = KEVNativeText(groupID);
  param.modify_flag = [holder modifyFlag];
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, KEVResultCallback(succ, fail));
}

- (void)muteGroupMember:(NSString*)groupID
                 member:(NSString*)userID
               muteTime:(uint32_t)seconds
                   succ:(V2KEVSucc)succ
                   fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsNonEmptyString(userID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid userID");
  SetMember(KEVNativeText(groupID), KEVNativeText(userID), im::GroupMemberInfoModifyParam::kModifyShutupTime, 0, seconds, succ,
            fail);
}

- (void)setGroupMemberRole:(NSString*)groupID
                    member:(NSString*)userID
                   newRole:(uint32_t)role
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsNonEmptyString(userID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid userID");
  SetMember(KEVNativeText(groupID), KEVNativeText(userID), im::GroupMemberInfoModifyParam::kModifyRole, role, 0, succ, fail);
}

- (void)markGroupMemberList:(NSString*)groupID
                 memberList:(NSArray*)memberList
                   markType:(uint32_t)markType
                 enableMark:(BOOL)enableMark
                       succ:(V2KEVSucc)succ
                       fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsArray(memberList) || [memberList count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"empty member list");
  }
  if (!KEVIsArrayOf(memberList, [NSString class])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid member");
  std::vector<std::string> ids;
  for (NSString* user_id in memberList) ids.push_back(KEVNativeText(user_id));
  im::IMEngine::GetInstance()->MarkGroupMemberList(KEVNativeText(groupID), ids, markType, enableMark ? true : false,
                                                   KEVResultCallback(succ, fail));
}

- (void)transferGroupOwner:(NSString*)groupID member:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsNonEmptyString(userID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid userID");
  im::IMEngine::GetInstance()->SetGroupOwner(KEVNativeText(groupID), KEVNativeText(userID), KEVResultCallback(succ, fail));
}

- (void)inviteUserToGroup:(NSString*)groupID
                 userList:(NSArray*)userList
                     succ:(V2KEVGroupMemberOperationResultListSucc)succ
                     fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  std::vector<std::string> ids;
  switch (KEVCollectIDs(userList, /*skip_empty=*/false, &ids)) {
    case KEVIDListCheck::kNil:
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid memberList");
    case KEVIDListCheck::kInvalid:
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid userList");
    case KEVIDListCheck::kEmpty:
      return KEVFailNow(fail, kKEVInvalidParam, @"empty memberList");
    case KEVIDListCheck::kOk:
      break;
  }
  im::IMEngine::GetInstance()->InviteGroupMembers(KEVNativeText(groupID), ids, std::string(),
                                                  MemberResultList(succ, fail));
}

- (void)kickGroupMember:(NSString*)groupID
             memberList:(NSArray*)memberList
                 reason:(NSString*)reason
                   succ:(V2KEVGroupMemberOperationResultListSucc)succ
                   fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  std::vector<std::string> ids;
  if (NSString* error = RemovalListError(memberList, &ids)) return KEVFailNow(fail, kKEVInvalidParam, error);
  im::IMEngine::GetInstance()->DeleteGroupMembers(KEVNativeText(groupID), ids, KEVNativeText(reason),
                                                  MemberResultList(succ, fail));
}

- (void)kickGroupMember:(NSString*)groupID
             memberList:(NSArray*)memberList
                 reason:(NSString*)reason
               duration:(uint32_t)duration
                   succ:(V2KEVGroupMemberOperationResultListSucc)succ
                   fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  std::vector<std::string> ids;
  if (NSString* error = RemovalListError(memberList, &ids)) return KEVFailNow(fail, kKEVInvalidParam, error);
  im::IMEngine::GetInstance()->BanGroupMembers(KEVNativeText(groupID), ids, KEVNativeText(reason), duration,
                                               MemberResultList(succ, fail));
}

@end
