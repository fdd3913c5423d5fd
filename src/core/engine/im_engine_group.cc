// im::IMEngine: Groups, communities and topics (the group module): each call passes on unchanged to the engine.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/im_engine.h"

namespace im {

// Forwards the facade's group operations to the object behind impl_: the groups themselves, their
// members, applications, attributes, topics and counters. The inputs are borrowed by constant
// reference or are plain values, and only the callback is moved on, so the caller keeps its own
// objects. Lists, maps and strings in the results are lent by reference for the length of the
// callback, while numbers and flags come by value. Topics reuse the group types for creation and
// modification, so the method called, not the argument type, tells the two apart.
void IMEngine::CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                           IMResultCallback<const std::string&> callback) {
  impl_->CreateGroup(info, members, std::move(callback));
}

void IMEngine::DeleteGroup(const std::string& group_id, IMResultCallback<> callback) {
  impl_->DeleteGroup(group_id, std::move(callback));
}

// The callback takes a bool after the code and message. It is a result of its own, not a success
// flag: success is still code 0.
void IMEngine::JoinGroup(const std::string& group_id, const std::string& apply_message,
                         IMResultCallback<bool> callback) {
  impl_->JoinGroup(group_id, apply_message, std::move(callback));
}

void IMEngine::QuitGroup(const std::string& group_id, IMResultCallback<> callback) {
  impl_->QuitGroup(group_id, std::move(callback));
}

// Invitation reports one overall code and a list of member results. A handler that reads only the
// code misses what the list says about single users.
void IMEngine::InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                  const std::string& invite_message,
                                  IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  impl_->InviteGroupMembers(group_id, user_ids, invite_message, std::move(callback));
}

void IMEngine::DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                  const std::string& delete_message,
                                  IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  impl_->DeleteGroupMembers(group_id, user_ids, delete_message, std::move(callback));
}

void IMEngine::GetJoinedGroupList(IMResultCallback<const std::vector<im::GroupInfo>&> callback) {
  impl_->GetJoinedGroupList(std::move(callback));
}

// Unlike GetJoinedGroupList, which yields plain GroupInfo items, this yields a GroupInfoGetResult
// for what was asked, so handlers for the two can't be exchanged.
void IMEngine::GetGroupsInfo(const std::vector<std::string>& group_ids,
                             IMResultCallback<const std::vector<im::GroupInfoGetResult>&> callback) {
  impl_->GetGroupsInfo(group_ids, std::move(callback));
}

void IMEngine::SearchGroups(const im::GroupSearchParam& param,
                            IMResultCallback<const std::vector<im::GroupInfo>&> callback) {
  impl_->SearchGroups(param, std::move(callback));
}

void IMEngine::SetGroupInfo(const im::GroupInfoModifyParam& param, IMResultCallback<> callback) {
  impl_->SetGroupInfo(param, std::move(callback));
}

// mark_type is a single 32-bit value, where MarkConversation takes a set of 64-bit ones. A wider
// value is cut down on the way in: 4294967297 would arrive as 1. enable_mark picks between setting
// and removing through this one method.
void IMEngine::MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   uint32_t mark_type, bool enable_mark, IMResultCallback<> callback) {
  impl_->MarkGroupMemberList(group_id, user_ids, mark_type, enable_mark, std::move(callback));
}

// The group id comes before the user id; both are strings, so swapped arguments still compile and
// are passed on as given.
void IMEngine::SetGroupOwner(const std::string& group_id, const std::string& user_id, IMResultCallback<> callback) {
  impl_->SetGroupOwner(group_id, user_id, std::move(callback));
}

// The callback receives a 64-bit number before the member list, the same width as next_sequence.
// Keep it in a uint64_t, since a 32-bit variable would lose the upper half.
void IMEngine::GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                                  IMResultCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback) {
  impl_->GetGroupMemberList(group_id, filter, next_sequence, std::move(callback));
}

void IMEngine::GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   IMResultCallback<const std::vector<im::GroupMemberInfo>&> callback) {
  impl_->GetGroupMembersInfo(group_id, user_ids, std::move(callback));
}

void IMEngine::SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, IMResultCallback<> callback) {
  impl_->SetGroupMemberInfo(param, std::move(callback));
}

// Results are grouped in a map from string to member list. A std::map holds a key once and
// iterates in key order, so the order of iteration says nothing about how well an entry matched.
void IMEngine::SearchGroupMembers(
    const im::GroupMemberSearchParam& param,
    IMResultCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback) {
  impl_->SearchGroupMembers(param, std::move(callback));
}

void IMEngine::GetGroupOnlineMemberCount(const std::string& group_id, IMResultCallback<uint32_t> callback) {
  impl_->GetGroupOnlineMemberCount(group_id, std::move(callback));
}

// Two 64-bit numbers come before the list. Having the same type, they can be mixed up in a handler
// without a compile error, so their order is part of the contract with impl_.
void IMEngine::GetGroupApplicationList(
    IMResultCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback) {
  impl_->GetGroupApplicationList(std::move(callback));
}

void IMEngine::SetGroupApplicationListRead(uint64_t read_time, IMResultCallback<> callback) {
  impl_->SetGroupApplicationListRead(read_time, std::move(callback));
}

void IMEngine::ResponseGroupApplication(const im::GroupApplication& application, IMResultCallback<> callback) {
  impl_->ResponseGroupApplication(application, std::move(callback));
}

// Attributes travel as a map, so a name can carry just one value per call. Init and Update have
// identical signatures; which of the two runs depends only on the method name, so keep each
// forward paired with its namesake.
void IMEngine::InitGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                                   IMResultCallback<> callback) {
  impl_->InitGroupAttributes(group_id, attributes, std::move(callback));
}

void IMEngine::UpdateGroupAttributes(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                                     IMResultCallback<> callback) {
  impl_->UpdateGroupAttributes(group_id, attributes, std::move(callback));
}

void IMEngine::DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                     IMResultCallback<> callback) {
  impl_->DeleteGroupAttributes(group_id, keys, std::move(callback));
}

// Keys are a vector here, so repeats and order reach impl_ as given, whereas the answer is a map
// and can hold a repeated key only once.
void IMEngine::GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                  IMResultCallback<const std::map<std::string, std::string>&> callback) {
  impl_->GetGroupAttributes(group_id, keys, std::move(callback));
}

void IMEngine::GetJoinedCommunityList(IMResultCallback<const std::vector<im::GroupInfo>&> callback) {
  impl_->GetJoinedCommunityList(std::move(callback));
}

// The topic is described by the same GroupInfo type that CreateGroup takes. The string handed to
// the callback is a reference; copy it if it is needed later.
void IMEngine::CreateGroupTopic(const im::GroupInfo& topic, IMResultCallback<const std::string&> callback) {
  impl_->CreateGroupTopic(topic, std::move(callback));
}

void IMEngine::DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                                IMResultCallback<const std::vector<im::GroupTopicOperationResult>&> callback) {
  impl_->DeleteGroupTopic(group_id, topic_ids, std::move(callback));
}

// Takes the same parameter type as SetGroupInfo, so a call sent to the wrong one of the two would
// still compile.
void IMEngine::SetGroupTopicInfo(const im::GroupInfoModifyParam& param, IMResultCallback<> callback) {
  impl_->SetGroupTopicInfo(param, std::move(callback));
}

void IMEngine::GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                              IMResultCallback<const std::vector<im::GroupTopicInfo>&> callback) {
  impl_->GetGroupTopics(group_id, topic_ids, std::move(callback));
}

void IMEngine::SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  impl_->SetGroupCounters(group_id, counters, std::move(callback));
}

// Counter keys are a set, unlike the attribute keys: asking for "a", "b", "a" forwards only "a"
// and "b".
void IMEngine::GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  impl_->GetGroupCounters(group_id, keys, std::move(callback));
}

// The amounts are signed 64-bit and their sign is not checked here, so a negative amount is
// forwarded as it is, both here and in DecreaseGroupCounters.
void IMEngine::IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                     IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  impl_->IncreaseGroupCounters(group_id, counters, std::move(callback));
}

void IMEngine::DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                     IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  impl_->DecreaseGroupCounters(group_id, counters, std::move(callback));
}

// Gives back only code and message, while the other counter calls also hand over a map of values.
void IMEngine::DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                   IMResultCallback<> callback) {
  impl_->DeleteGroupCounters(group_id, keys, std::move(callback));
}

// duration is unsigned, so a caller can't pass a negative value as a marker: -1 would arrive as
// 4294967295. The number is forwarded without conversion, and its unit is whatever impl_ takes it
// to be.
void IMEngine::BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                               const std::string& ban_message, uint32_t duration,
                               IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  impl_->BanGroupMembers(group_id, user_ids, ban_message, duration, std::move(callback));
}

}  // namespace im
