#include "api/objc/V2KEVManager+Group.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/holder/KEVGroupInfo.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVCreateGroupMemberInfo.h"
#include "api/objc/value/V2KEVGroupInfo.h"
#include "api/objc/value/V2KEVGroupInfoResult.h"
#include "api/objc/value/V2KEVGroupSearchParam.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_search/group_search_param.h"

namespace {

constexpr uint32_t kSearchGroupID = 1;
constexpr uint32_t kSearchGroupName = 2;
constexpr NSUInteger kMaxGroupSearchKeywords = 5;
constexpr int kGroupListComponent = 5;

// The result function of the operations that answer a list of groups.
im::IMResultCallback<const std::vector<im::GroupInfo>&> GroupListResult(V2KEVGroupInfoListSucc succ,
                                                                          V2KEVFail fail) {
  KEVBlock<V2KEVGroupInfoListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, const std::vector<im::GroupInfo>& infos) {
    KEVScopedPool pool;
    if (code != 0) return KEVPostFailure(on_fail, code, desc);
    KEVPostObject(on_succ, KEVGroupInfoViews(infos));
  };
}

// The first members of a new group: entries with a user ID, in order; the
// member role 200 is sent as "not set" (0), which the server makes a member.
std::vector<im::GroupMemberInfo> FirstMembers(NSArray* list) {
  std::vector<im::GroupMemberInfo> members;
  for (id entry in list) {
    if (!KEVIsKind(entry, [V2KEVCreateGroupMemberInfo class])) continue;
    NSString* user_id = [(V2KEVCreateGroupMemberInfo*)entry userID];
    if (!KEVIsString(user_id)) continue;
    im::GroupMemberInfo member;
    member.user_id = KEVNativeText(user_id);
    const uint32_t role = [(V2KEVCreateGroupMemberInfo*)entry role];
    member.role = role == 200 ? 0 : role;
    members.push_back(std::move(member));
  }
  return members;
}

}  // namespace

@implementation V2KEVManager (Group)

- (void)createGroup:(V2KEVGroupInfo*)info
         memberList:(NSArray*)memberList
               succ:(V2KEVCreateGroupSucc)succ
               fail:(V2KEVFail)fail {
  if (!KEVIsKind(info, [V2KEVGroupInfo class])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid info");
  if (!KEVIsString([info groupName])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupName");
  if (!KEVIsString([info groupType])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupType");
  if (memberList != nil && !KEVIsArray(memberList)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid memberList");
  if ([[info getGroupInfo] customInfoRefused]) return KEVFailNow(fail, kKEVInvalidParam, @"invalid customInfo");
  im::GroupInfo group;
  group.group_name = KEVNativeText([info groupName]);
  group.group_type = KEVNativeText([info groupType]);  // "Private" reads as "Work"
  group.is_support_topic = [info isSupportTopic];
  group.group_id = KEVNativeText([info groupID]);
  group.face_url = KEVNativeText([info faceURL]);
  group.introduction = KEVNativeText([info introduction]);
  group.notification = KEVNativeText([info notification]);
  group.apply_approve_option = [[info getGroupInfo] groupAddOpt];
  group.invite_approve_option = [[info getGroupInfo] groupApproveOpt];
  group.custom_info = [KEVConvert convertToNativeCustomInfo:[info customInfo]];
  KEVBlock<V2KEVCreateGroupSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->CreateGroup(
      group, FirstMembers(memberList),
      [on_succ, on_fail](int32_t code, const std::string& desc, const std::string& group_id) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        KEVPostObject(on_succ, KEVNonNilString(group_id));
      });
}

- (void)getJoinedGroupList:(V2KEVGroupInfoListSucc)succ fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:kGroupListComponent];
  im::IMEngine::GetInstance()->GetJoinedGroupList(GroupListResult(succ, fail));
}

- (void)getJoinedCommunityList:(V2KEVGroupInfoListSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetJoinedCommunityList(GroupListResult(succ, fail));
}

- (void)getGroupsInfo:(NSArray*)groupIDList succ:(V2KEVGroupInfoResultListSucc)succ fail:(V2KEVFail)fail {
  std::vector<std::string> ids;
  switch (KEVCollectIDs(groupIDList, /*skip_empty=*/false, &ids)) {
    case KEVIDListCheck::kNil:
      return KEVFailNow(fail, kKEVInvalidParam, @"groupIDList is nil");
    case KEVIDListCheck::kInvalid:
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupIDList");
    case KEVIDListCheck::kEmpty:
      return KEVFailNow(fail, kKEVInvalidParam, @"empty groupIDList");
    case KEVIDListCheck::kOk:
      break;
  }
  KEVBlock<V2KEVGroupInfoResultListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupsInfo(
      ids, [on_succ, on_fail](int32_t code, const std::string& desc,
                              const std::vector<im::GroupInfoGetResult>& results) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
        for (const im::GroupInfoGetResult& result : results) {
          V2KEVGroupInfoResult* view = [[[V2KEVGroupInfoResult alloc] init] autorelease];
          [view setResultCode:result.result_code];
          [view setResultMsg:KEVNonNilString(result.result_message)];
          [view setInfo:[[[V2KEVGroupInfo alloc] initWithGroupInfo:[KEVConvert convertToOCGroupInfo:result.group_info]]
                            autorelease]];
          [views addObject:view];
        }
        KEVPostObject(on_succ, views);
      });
}

- (void)searchGroups:(V2KEVGroupSearchParam*)searchParam succ:(V2KEVGroupInfoListSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsKind(searchParam, [V2KEVGroupSearchParam class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"searchParam is invalid");
  }
  NSArray* keywords = [searchParam keywordList];
  if (!KEVIsArrayOf(keywords, [NSString class]) || [keywords count] == 0 || [keywords count] > kMaxGroupSearchKeywords) {
    return KEVFailNow(fail, kKEVInvalidParam, @"keywordList is invalid");
  }
  im::GroupSearchParam param;
  for (NSString* keyword in keywords) {
    if ([keyword length] != 0) param.keyword_list.push_back(KEVNativeText(keyword));
  }
  if ([searchParam isSearchGroupID]) param.search_field_list.push_back(kSearchGroupID);
  if ([searchParam isSearchGroupName]) param.search_field_list.push_back(kSearchGroupName);
  im::IMEngine::GetInstance()->SearchGroups(param, GroupListResult(succ, fail));
}

- (void)setGroupInfo:(V2KEVGroupInfo*)info succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsKind(info, [V2KEVGroupInfo class])) return KEVFailNow(fail, kKEVInvalidParam, @"null info");
  if (!KEVIsString([info groupID])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if ([info getModifyFlag] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"invalid group info");
  if ([[info getGroupInfo] customInfoRefused]) return KEVFailNow(fail, kKEVInvalidParam, @"invalid customInfo");
  im::GroupInfoModifyParam param;
  param.group_info = [KEVConvert convertToNativeGroupInfo:[info getGroupInfo]];
  param.modify_flag = [info getModifyFlag];
  im::IMEngine::GetInstance()->SetGroupInfo(param, KEVResultCallback(succ, fail));
}

@end
