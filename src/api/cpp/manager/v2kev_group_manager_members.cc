// V2KEVGroupManagerImpl: members of a group.
#include <map>
#include <string>
#include <vector>

#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/group_info_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/v2kev_group_manager_impl.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_member_info_modify_param.h"

namespace {

using MemberList = const std::vector<im::GroupMemberInfo>&;
using MemberResults = const std::vector<im::GroupMemberOperationResult>&;
using MemberOperationResultCallback = V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>;

// The interface's member filters 0, 1, 2 are the engine's 1, 2, 3; the
// others (4, and any the server may add) are the same on both sides.
uint32_t ConvertToIMGroupMemberFilter(uint32_t filter) { return filter <= 2 ? filter + 1 : filter; }

// Shared by InviteUserToGroup and both KickGroupMember overloads, so their answers reach the app
// in one form: the engine's result for each member, converted to the interface's vector. The
// converter already takes the engine's vector and returns the interface's, so it is passed as it
// is, without a lambda.
im::IMResultCallback<MemberResults> MemberResultsAnswer(MemberOperationResultCallback* callback) {
  return V2KEVGroupManagerImpl::ValueAnswer<NQV2KEVGroupMemberOperationResultVector, MemberResults>(
      callback, ConvertToNQV2KEVGroupMemberOperationResultVector);
}

// A change of one member that sends the fields of |flag| only.
im::GroupMemberInfoModifyParam MemberChange(const V2KEVString& group_id, const V2KEVString& user_id, uint32_t flag) {
  // Only the two IDs and the flag are filled in here. The caller must still set the one field that
  // the flag names before it hands the param to the engine; the other member fields keep their
  // defaults, and the flag keeps them from being sent.
  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = ConvertToStdString(group_id);
  param.member_info.user_id = ConvertToStdString(user_id);
  param.modify_flag = flag;
  return param;
}

}  // namespace

// Fetches one page of members. nextSeq goes to the engine unchanged, and the engine's own next
// sequence comes back in the result, for the app to pass in when it asks for the following page.
// The filter is renumbered on the way: 0 goes out as 1, 2 goes out as 3, and 4 stays 4.
void V2KEVGroupManagerImpl::GetGroupMemberList(const V2KEVString& groupID, uint32_t filter, uint64_t nextSeq,
                                               V2KEVValueCallback<V2KEVGroupMemberInfoResult>* callback) {
  // Reject returns nothing, so returning its call is a short way to report the error and leave
  // before the engine is reached. The other checks in these methods use the same form.
  if (groupID.Empty()) return Reject("GetGroupMemberList", __LINE__, callback, "groupID is empty");
  im::IMEngine::GetInstance()->GetGroupMemberList(
      ConvertToStdString(groupID), ConvertToIMGroupMemberFilter(filter), nextSeq,
      ValueAnswer<V2KEVGroupMemberInfoResult, uint64_t, MemberList>(
          callback, [](uint64_t next_sequence, MemberList members) {
            // The engine answers with two values, but the app's callback takes one, so the
            // sequence and the converted members are packed into a single result here.
            V2KEVGroupMemberInfoResult page;
            page.nextSequence = next_sequence;
            page.memberInfoList = ConvertToNQV2KEVGroupMemberFullInfoVector(members);
            return page;
          }));
}

// Looks up named members of one group. Both arguments are checked before any conversion, the group
// first: if both are empty, the app hears only about groupID.
void V2KEVGroupManagerImpl::GetGroupMembersInfo(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                                                V2KEVValueCallback<NQV2KEVGroupMemberFullInfoVector>* callback) {
  if (groupID.Empty()) return Reject("GetGroupMembersInfo", __LINE__, callback, "groupID is empty");
  if (memberList.Empty()) return Reject("GetGroupMembersInfo", __LINE__, callback, "memberList is empty");
  im::IMEngine::GetInstance()->GetGroupMembersInfo(
      ConvertToStdString(groupID), ConvertToStdStringVector(memberList),
      ValueAnswer<NQV2KEVGroupMemberFullInfoVector, MemberList>(callback, ConvertToNQV2KEVGroupMemberFullInfoVector));
}

// Only the keyword list is checked here; the other search fields go through the converter as they
// stand. The answer maps a group ID to the members found in that group.
void V2KEVGroupManagerImpl::SearchGroupMembers(
    const V2KEVGroupMemberSearchParam& searchParam,
    V2KEVValueCallback<NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap>* callback) {
  if (searchParam.keywordList.Empty()) return Reject("SearchGroupMembers", __LINE__, callback, "keywordList is empty");
  using Found = const std::map<std::string, std::vector<im::GroupMemberInfo>>&;
  // The engine hands over a std::map with a vector per group. No ready converter covers that whole
  // shape, so the lambda rebuilds it and uses the member converter for each vector.
  im::IMEngine::GetInstance()->SearchGroupMembers(
      ConvertToIMGroupMemberSearchParam(searchParam),
      ValueAnswer<NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap, Found>(callback, [](Found found) {
        // A group enters only with an ID and at least one member.
        NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap out;
        // For example, an answer of g1 with two members, g2 with none and an empty ID with one
        // member leaves only g1 in the result. The emptiness test is made on the converted list,
        // which is why the conversion comes before it.
        for (const auto& [group_id, members] : found) {
          NQV2KEVGroupMemberFullInfoVector list = ConvertToNQV2KEVGroupMemberFullInfoVector(members);
          if (!group_id.empty() && !list.Empty()) out.Insert(ConvertToV2KEVString(group_id), list);
        }
        // May be empty when no group passes the test above; the app then gets an empty map as a
        // value, not an error.
        return out;
      }));
}

// The general form of a member change; MuteGroupMember and SetGroupMemberRole use the same engine
// call with a fixed flag. The user is the one named inside info, while the group comes from the
// separate argument.
void V2KEVGroupManagerImpl::SetGroupMemberInfo(const V2KEVString& groupID, const V2KEVGroupMemberFullInfo& info,
                                               V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("SetGroupMemberInfo", __LINE__, callback, "groupID is empty");
  // A zero flag selects no field, so the call would have nothing to change; it is refused before
  // the engine is asked.
  if (info.modifyFlag == 0) return Reject("SetGroupMemberInfo", __LINE__, callback, "modifyFlag must be set");
  // The flag alone decides which fields the engine sends.
  im::GroupMemberInfoModifyParam param;
  // The order matters: this assignment replaces the whole member record, so the group ID has to be
  // written after it. That way groupID wins over any group the converted info may carry.
  param.member_info = ConvertToIMGroupMemberFullInfo(info);
  param.member_info.group_id = ConvertToStdString(groupID);
  param.modify_flag = info.modifyFlag;
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, v2kev::PlainAnswer(kFile, callback));
}

// A mute is a member change with a single field, the shutup time, so it goes through
// SetGroupMemberInfo and not through an engine call of its own.
void V2KEVGroupManagerImpl::MuteGroupMember(const V2KEVString& groupID, const V2KEVString& userID, uint32_t seconds,
                                            V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("MuteGroupMember", __LINE__, callback, "groupID is empty");
  if (userID.Empty()) return Reject("MuteGroupMember", __LINE__, callback, "userID is empty");
  im::GroupMemberInfoModifyParam param =
      MemberChange(groupID, userID, im::GroupMemberInfoModifyParam::kModifyShutupTime);
  // The field must match the flag given to MemberChange above; with another flag this value would
  // not be sent. The seconds are passed on without scaling or a limit, so 600 stays 600.
  param.member_info.shutup_time = seconds;
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, v2kev::PlainAnswer(kFile, callback));
}

void V2KEVGroupManagerImpl::InviteUserToGroup(const V2KEVString& groupID, const NQV2KEVStringVector& userList,
                                              MemberOperationResultCallback* callback) {
  if (groupID.Empty()) return Reject("InviteUserToGroup", __LINE__, callback, "groupID is empty");
  if (userList.Empty()) return Reject("InviteUserToGroup", __LINE__, callback, "userList is empty");
  // The engine's call has a string between the user list and the callback for which the interface
  // has no argument, so it is passed empty.
  im::IMEngine::GetInstance()->InviteGroupMembers(ConvertToStdString(groupID), ConvertToStdStringVector(userList),
                                                  std::string(), MemberResultsAnswer(callback));
}

// The overload with a duration is a ban: it calls BanGroupMembers, whereas the overload without
// one, at the end of the file, calls DeleteGroupMembers. Adding or dropping the duration argument
// in a call therefore changes the engine operation, not just its length.
void V2KEVGroupManagerImpl::KickGroupMember(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                                            const V2KEVString& reason, uint32_t duration,
                                            MemberOperationResultCallback* callback) {
  if (groupID.Empty()) return Reject("KickGroupMember", __LINE__, callback, "groupID is empty");
  if (memberList.Empty()) return Reject("KickGroupMember", __LINE__, callback, "memberList is empty");
  im::IMEngine::GetInstance()->BanGroupMembers(ConvertToStdString(groupID), ConvertToStdStringVector(memberList),
                                               ConvertToStdString(reason), duration, MemberResultsAnswer(callback));
}

void V2KEVGroupManagerImpl::SetGroupMemberRole(const V2KEVString& groupID, const V2KEVString& userID, uint32_t role,
                                               V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("SetGroupMemberRole", __LINE__, callback, "groupID is empty");
  if (userID.Empty()) return Reject("SetGroupMemberRole", __LINE__, callback, "userID is empty");
  im::GroupMemberInfoModifyParam param = MemberChange(groupID, userID, im::GroupMemberInfoModifyParam::kModifyRole);
  // The role number is handed over as it is, unlike the member filter, which is renumbered. It is
  // paired with kModifyRole above, so nothing else of the member is touched.
  param.member_info.role = role;
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, v2kev::PlainAnswer(kFile, callback));
}

// One call both sets and clears a mark; enableMark chooses which. The answer is a plain success or
// error for the whole list, without a result for each member as invite and kick give.
void V2KEVGroupManagerImpl::MarkGroupMemberList(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                                                uint32_t markType, bool enableMark, V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("MarkGroupMemberList", __LINE__, callback, "groupID is empty");
  if (memberList.Empty()) return Reject("MarkGroupMemberList", __LINE__, callback, "memberList is empty");
  im::IMEngine::GetInstance()->MarkGroupMemberList(ConvertToStdString(groupID), ConvertToStdStringVector(memberList),
                                                   markType, enableMark, v2kev::PlainAnswer(kFile, callback));
}

// Ownership is not set through a member change as roles are: it has its own engine call, which
// takes the group and the new owner.
void V2KEVGroupManagerImpl::TransferGroupOwner(const V2KEVString& groupID, const V2KEVString& userID,
                                               V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("TransferGroupOwner", __LINE__, callback, "groupID is empty");
  if (userID.Empty()) return Reject("TransferGroupOwner", __LINE__, callback, "userID is empty");
  im::IMEngine::GetInstance()->SetGroupOwner(ConvertToStdString(groupID), ConvertToStdString(userID),
                                             v2kev::PlainAnswer(kFile, callback));
}

// The removal without a duration. It shares its checks and its result form with the other
// overload, and its error reports carry the same function name, so only the line number tells the
// two apart.
void V2KEVGroupManagerImpl::KickGroupMember(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                                            const V2KEVString& reason, MemberOperationResultCallback* callback) {
  if (groupID.Empty()) return Reject("KickGroupMember", __LINE__, callback, "groupID is empty");
  if (memberList.Empty()) return Reject("KickGroupMember", __LINE__, callback, "memberList is empty");
  im::IMEngine::GetInstance()->DeleteGroupMembers(ConvertToStdString(groupID), ConvertToStdStringVector(memberList),
                                                  ConvertToStdString(reason), MemberResultsAnswer(callback));
}
