/*
 * Answers for groups without a group backend, while still passing on moved read positions. Between
 * OnLogin and OnLogout a listener in NotifyCenter takes each read-sequence event, and
 * OnGroupReadSequenceChanged turns it into a group-unread event. The synchronisation queries
 * report success with empty data, and the app operations report kModuleMissingCode with empty
 * results. Callbacks are run before the method returns, so a caller must be ready for its callback
 * to run inside its own call.
 */
#include "core/engine/module/group_module.h"

#include <utility>

#include "core/engine/record/group_unread_info.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Incoming event, with a group id and a sequence as its arguments. The bound lambda's parameters
// must keep matching what is posted under this number.
constexpr int32_t kGroupReadSequenceEvent = 10017;
// Outgoing event, whose payload is a vector of GroupUnreadInfo even for a single group.
constexpr int32_t kGroupUnreadEvent = 10008;

}  // namespace

// Removes the listener if logout never came, since NotifyCenter would otherwise keep a callback
// bound to a destroyed object. The qualified call spells out that no override runs here: the
// derived part is already gone.
GroupModule::~GroupModule() { GroupModule::OnLogout(); }

void GroupModule::OnLogin() {
  // A repeated login without a logout must not register a second time, or one read event could be
  // forwarded twice.
  if (listening_) return;
  listening_ = true;
  // The engine owns the module for the life of the process and removes the
  // listener at logout and shutdown, so the plain pointer stays valid.
  NotifyCenter::GetInstance()->Register(
      kGroupReadSequenceEvent, this,
      base::BindRepeating([](GroupModule* module, const std::string& group_id,
                             uint64_t sequence) { module->OnGroupReadSequenceChanged(group_id, sequence); },
                          this));
}

void GroupModule::OnLogout() {
  // Makes logout harmless before any login and when repeated, which the destructor relies on after
  // a normal logout.
  if (!listening_) return;
  listening_ = false;
  // The event and the object pointer together name the registration, so both must be the ones
  // passed to Register.
  NotifyCenter::GetInstance()->Unregister(kGroupReadSequenceEvent, this);
}

// Converts one read event into one unread record. For group "g1" and sequence 42 it posts a vector
// holding a single record with group_id "g1" and group_read_sequence 42. The sequence is not
// compared with an earlier one, so a repeated, lower or zero value is passed on too.
void GroupModule::OnGroupReadSequenceChanged(const std::string& group_id, uint64_t sequence) {
  // Without an id the record could not be matched to a conversation, so the event is dropped.
  if (group_id.empty()) return;
  GroupUnreadInfo info;
  info.group_id = group_id;
  // The remaining fields keep what GroupUnreadInfo gives them by default; a listener can rely on
  // just the id and the read sequence set here.
  info.group_read_sequence = sequence;
  NotifyCenter::GetInstance()->Post(kGroupUnreadEvent, std::vector<GroupUnreadInfo>{info});
}

// Code 0 with an empty list lets the synchronisation after login go on. The caller cannot tell
// this from a user who has joined no group.
void GroupModule::GetJoinedGroupList(bool, JoinedGroupListCallback callback) { std::move(callback).Run(0, "OK", {}); }

// The map stays empty whatever ids are asked for, so a caller must handle a requested id that is
// absent despite code 0. The callback must be set, as it is run without a check.
void GroupModule::GetBriefGroupInfo(const std::vector<std::string>&, BriefGroupInfoCallback callback) {
  std::move(callback).Run(0, "OK", BriefGroupInfoMap());
}

// True for any id, even an empty one or one that GetJoinedGroupList did not list, so the two
// answers cannot be derived from each other.
bool GroupModule::IsJoinedGroup(const std::string&) { return true; }

void GroupModule::GetBriefGroupMemberInfo(const std::string&, const std::vector<std::string>&,
                                          GroupMemberInfoCallback callback) {
  // A provider caller may leave the callback empty.
  if (callback) std::move(callback).Run(0, "OK", GroupMemberInfoMap());
}

// From here on the operations refuse with an error instead of an empty success, so the app does
// not take a request that was never carried out for a completed one. The empty braces stand for
// the result type, here an empty group id.
void GroupModule::CreateGroup(const im::GroupInfo&, const std::vector<im::GroupMemberInfo>&,
                              ModuleCallback<const std::string&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::DeleteGroup(const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// The braces become false for the bool result, which means nothing by itself: the code has to be
// read first.
void GroupModule::JoinGroup(const std::string&, const std::string&, ModuleCallback<bool> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::QuitGroup(const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// The result list is empty rather than holding one failure per user, so a caller that walks it
// sees no error; the overall code carries it.
void GroupModule::InviteGroupMembers(const std::string&, const std::vector<std::string>&, const std::string&,
                                     ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::DeleteGroupMembers(const std::string&, const std::vector<std::string>&, const std::string&,
                                     ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::GetGroupsInfo(const std::vector<std::string>&,
                                ModuleCallback<const std::vector<im::GroupInfoGetResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::SearchGroups(const im::GroupSearchParam&,
                               ModuleCallback<const std::vector<im::GroupInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::SetGroupInfo(const im::GroupInfoModifyParam&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::MarkGroupMemberList(const std::string&, const std::vector<std::string>&, uint32_t, bool,
                                      ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::SetGroupOwner(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// Two result values follow the code and message, so two pairs of braces are needed: 0 for the
// number and an empty member list.
void GroupModule::GetGroupMemberList(const std::string&, uint32_t, uint64_t,
                                     ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {});
}

void GroupModule::GetGroupMembersInfo(const std::string&, const std::vector<std::string>&,
                                      ModuleCallback<const std::vector<im::GroupMemberInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::SetGroupMemberInfo(const im::GroupMemberInfoModifyParam&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::SearchGroupMembers(
    const im::GroupMemberSearchParam&,
    ModuleCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// The count becomes 0, which differs from a group with nobody online only by the code.
void GroupModule::GetGroupOnlineMemberCount(const std::string&, ModuleCallback<uint32_t> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// The three braces give 0, 0 and an empty list, in the order of the callback's result types.
void GroupModule::GetGroupApplicationList(
    ModuleCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {}, {});
}

void GroupModule::SetGroupApplicationListRead(uint64_t, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::ResponseGroupApplication(const im::GroupApplication&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::InitGroupAttributes(const std::string&, const std::map<std::string, std::string>&,
                                      ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::UpdateGroupAttributes(const std::string&, const std::map<std::string, std::string>&,
                                        ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::DeleteGroupAttributes(const std::string&, const std::vector<std::string>&,
                                        ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// The braces create a temporary map that lives until Run returns, so the callback must copy what
// it wants to keep.
void GroupModule::GetGroupAttributes(const std::string&, const std::vector<std::string>&,
                                     ModuleCallback<const std::map<std::string, std::string>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::GetJoinedCommunityList(ModuleCallback<const std::vector<im::GroupInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::CreateGroupTopic(const im::GroupInfo&, ModuleCallback<const std::string&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::DeleteGroupTopic(const std::string&, const std::vector<std::string>&,
                                   ModuleCallback<const std::vector<im::GroupTopicOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::SetGroupTopicInfo(const im::GroupInfoModifyParam&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void GroupModule::GetGroupTopics(const std::string&, const std::vector<std::string>&,
                                 ModuleCallback<const std::vector<im::GroupTopicInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// No counter is stored, and the answer does not echo the values passed in: setting a counter to 5
// returns an empty map, not that 5.
void GroupModule::SetGroupCounters(const std::string&, const std::map<std::string, int64_t>&,
                                   ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::GetGroupCounters(const std::string&, const std::set<std::string>&,
                                   ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::IncreaseGroupCounters(const std::string&, const std::map<std::string, int64_t>&,
                                        ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::DecreaseGroupCounters(const std::string&, const std::map<std::string, int64_t>&,
                                        ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void GroupModule::DeleteGroupCounters(const std::string&, const std::set<std::string>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// The duration is not looked at, so zero and a large value are refused alike.
void GroupModule::BanGroupMembers(const std::string&, const std::vector<std::string>&, const std::string&, uint32_t,
                                  ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}
