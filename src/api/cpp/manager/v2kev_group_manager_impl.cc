/*
 * Creates, lists, looks up, searches and changes groups on behalf of the app. Arguments are
 * checked first, and a failed check ends the method before the engine is called. Otherwise the
 * input is converted and passed on with an answer object that later converts the engine's result.
 * The methods share no state and need no particular order among themselves.
 */
#include "api/cpp/manager/v2kev_group_manager_impl.h"

#include <vector>

#include "api/cpp/convert/group_info_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_info_modify_param.h"

namespace {

// A group search takes one to this many keywords, empty ones counted.
constexpr size_t kMaxGroupSearchKeywords = 5;

using GroupList = const std::vector<im::GroupInfo>&;

}  // namespace

V2KEVGroupManagerImpl::V2KEVGroupManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer)
    : observer_(observer) {}

// The answers given to the engine hold a callback reference and a converter, not this object, so a
// pending one does not depend on the manager staying alive.
V2KEVGroupManagerImpl::~V2KEVGroupManagerImpl() = default;

// Needs a name and a type; an empty member list or group ID is not rejected here. Success delivers
// the ID the engine reports.
void V2KEVGroupManagerImpl::CreateGroup(const V2KEVGroupInfo& info, const NQV2KEVCreateGroupMemberInfoVector& memberList,
                                        V2KEVValueCallback<V2KEVString>* callback) {
  if (info.groupName.Empty()) return Reject("CreateGroup", __LINE__, callback, "groupName is empty");
  if (info.groupType.Empty()) return Reject("CreateGroup", __LINE__, callback, "groupType is empty");
  im::IMEngine::GetInstance()->CreateGroup(
      ConvertToIMCreateGroupInfo(info), ConvertToIMCreateGroupMemberList(memberList),
      ValueAnswer<V2KEVString, const std::string&>(callback,
                                                   [](const std::string& id) { return ConvertToV2KEVString(id); }));
}

void V2KEVGroupManagerImpl::GetJoinedGroupList(V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) {
  im::IMEngine::GetInstance()->GetJoinedGroupList(
      ValueAnswer<NQV2KEVGroupInfoVector, GroupList>(callback, ConvertToNQV2KEVGroupInfoVector));
}

void V2KEVGroupManagerImpl::GetGroupsInfo(const NQV2KEVStringVector& groupIDList,
                                          V2KEVValueCallback<NQV2KEVGroupInfoResultVector>* callback) {
  if (groupIDList.Empty()) return Reject("GetGroupsInfo", __LINE__, callback, "groupIDList is empty");
  im::IMEngine::GetInstance()->GetGroupsInfo(
      ConvertToStdStringVector(groupIDList),
      ValueAnswer<NQV2KEVGroupInfoResultVector, const std::vector<im::GroupInfoGetResult>&>(
          callback, [](const std::vector<im::GroupInfoGetResult>& results) {
            // Results keep the engine's order, one entry out for each entry in.
            NQV2KEVGroupInfoResultVector out;
            for (const auto& result : results) out.PushBack(ConvertToV2KEVGroupInfoResult(result));
            return out;
          }));
}

void V2KEVGroupManagerImpl::SearchGroups(const V2KEVGroupSearchParam& searchParam,
                                         V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) {
  // One to five keywords pass; none or six are rejected before any conversion.
  if (searchParam.keywordList.Empty() || searchParam.keywordList.Size() > kMaxGroupSearchKeywords) {
    return Reject("SearchGroups", __LINE__, callback, "keywordList is invalid");
  }
  im::IMEngine::GetInstance()->SearchGroups(
      ConvertToIMGroupSearchParam(searchParam),
      ValueAnswer<NQV2KEVGroupInfoVector, GroupList>(callback, ConvertToNQV2KEVGroupInfoVector));
}

void V2KEVGroupManagerImpl::SetGroupInfo(const V2KEVGroupInfo& info, V2KEVCallback* callback) {
  if (info.groupID.Empty()) return Reject("SetGroupInfo", __LINE__, callback, "groupID is empty");
  // With no flag set, the request would name no field to change.
  if (info.modifyFlag == 0) return Reject("SetGroupInfo", __LINE__, callback, "modifyFlag must be set");
  // The flag alone decides which fields the engine sends.
  im::GroupInfoModifyParam param;
  // The whole record is converted, including fields the caller does not mean to change, so the
  // flag must travel with it.
  param.group_info = ConvertToIMGroupInfo(info);
  param.modify_flag = info.modifyFlag;
  im::IMEngine::GetInstance()->SetGroupInfo(param, v2kev::PlainAnswer(kFile, callback));
}
