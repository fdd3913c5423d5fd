// GroupManager's forwarders of the group counter, attribute and
// application operations to the logic objects that carry them out.
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/manager/group_manager.h"

// The callback moves on to the counter logic, and the manager keeps nothing of the call. The
// answer, with the counters in a map from key to value, therefore comes from there and not from
// this method's return.
void GroupManager::GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                    ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  counter_logic_->GetGroupCounters(group_id, keys, std::move(callback));
}

void GroupManager::SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                    ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  counter_logic_->SetGroupCounters(group_id, counters, std::move(callback));
}

void GroupManager::IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                         ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  counter_logic_->IncreaseGroupCounters(group_id, counters, std::move(callback));
}

// The amounts go on as given, not negated: which counter logic method is called sets the
// direction. A map of {"likes": 3} leaves here as 3, so callers pass the size of the step, as they
// do for IncreaseGroupCounters.
void GroupManager::DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                         ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  counter_logic_->DecreaseGroupCounters(group_id, counters, std::move(callback));
}

// Takes keys only, and its callback carries no map, unlike the other counter operations: the
// caller learns the code and message, not the values that were removed.
void GroupManager::DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                       ModuleCallback<> callback) {
  counter_logic_->DeleteGroupCounters(group_id, keys, std::move(callback));
}

// Has no callback, since nobody waits for an answer to a notify. It goes to the same counter logic
// object as the reads and writes above, so that one object sees both the requested changes and the
// reported ones.
void GroupManager::ProcessGroupCounterNotify(const std::string& group_id,
                                             const std::vector<im::GroupCounterChangeInfo>& items) {
  counter_logic_->ProcessGroupCounterNotify(group_id, items);
}

void GroupManager::InitGroupAttributes(const std::string& group_id,
                                       const std::map<std::string, std::string>& attributes,
                                       ModuleCallback<> callback) {
  attribute_logic_->InitGroupAttributes(group_id, attributes, std::move(callback));
}

void GroupManager::UpdateGroupAttributes(const std::string& group_id,
                                         const std::map<std::string, std::string>& attributes,
                                         ModuleCallback<> callback) {
  attribute_logic_->UpdateGroupAttributes(group_id, attributes, std::move(callback));
}

void GroupManager::DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                         ModuleCallback<> callback) {
  attribute_logic_->DeleteGroupAttributes(group_id, keys, std::move(callback));
}

void GroupManager::GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                      ModuleCallback<const std::map<std::string, std::string>&> callback) {
  // The trailing false is fixed here and not offered to callers of the manager, so each read made
  // through this method runs with the same setting.
  attribute_logic_->GetGroupAttributes(group_id, keys, std::move(callback), false);
}

// Both logic objects get the same raw pointer, and the manager takes no ownership of it. Leaving
// out one of the calls would keep that object on its earlier provider while the other moves to the
// new one.
void GroupManager::SetBriefUserInfoProvider(BriefUserInfoProvider* provider) {
  application_logic_->SetBriefUserInfoProvider(provider);
  member_logic_->SetBriefUserInfoProvider(provider);
}

void GroupManager::GetGroupApplicationList(
    ModuleCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback) {
  application_logic_->GetGroupApplicationList(std::move(callback));
}

void GroupManager::SetGroupApplicationListRead(uint64_t read_time, ModuleCallback<> callback) {
  application_logic_->SetGroupApplicationListRead(read_time, std::move(callback));
}

void GroupManager::ResponseGroupApplication(const im::GroupApplication& application, ModuleCallback<> callback) {
  application_logic_->ResponseGroupApplication(application, std::move(callback));
}

// Change type, sequence and the fetch flag pass through unexamined; how they bear on the items is
// settled wholly in the attribute logic.
void GroupManager::ProcessGroupAttributeChangeNotify(const std::string& group_id, int32_t change_type,
                                                     uint64_t cloud_sequence, bool force_fetch,
                                                     const std::map<std::string, im::GroupAttributeItem>& items) {
  attribute_logic_->ProcessGroupAttributeChangeNotify(group_id, change_type, cloud_sequence, force_fetch, items);
}

bool GroupManager::GetRecentMemberKey(const std::string& group_id, std::string* key) {
  // Written before anything else, so key must not be null. Clearing it means a caller that reuses
  // one string across groups is not left with an earlier value beside the false result.
  key->clear();
  Logger::Log(kLogInfo, "group_manager", "GetRecentMemberKey", __LINE__,
              FormatString("avchatroom not exist, group_id:%s", group_id.c_str()));
  return false;
}
