// GroupManager's forwarders of the group counter, attribute and
// application operations to the logic objects that carry them out.
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/manager/group_manager.h"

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

void GroupManager::DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                         ModuleCallback<const std::map<std::string, int64_t>&> callback) {
  counter_logic_->DecreaseGroupCounters(group_id, counters, std::move(callback));
}

void GroupManager::DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                       ModuleCallback<> callback) {
  counter_logic_->DeleteGroupCounters(group_id, keys, std::move(callback));
}

void GroupManager::ProcessGroupCounterNotify(const std::string& group_id,
                                             const std::vector<im::GroupCounterChangeInfo>& items) {
  counter_logic_->ProcessGroupCounterNotify(group_id, items);
}

bool GroupManager::GetRecentMemberKey(const std::string& group_id, std::string* key) {
  key->clear();
  Logger::Log(kLogInfo, "group_manager", "GetRecentMemberKey", __LINE__,
              FormatString("avchatroom not exist, group_id:%s", group_id.c_str()));
  return false;
}
