// ConversationStorage: the user's conversation groups, an ID -> name map
// kept under "conversation_group_list" in the user's key/value store:
//
//   1 repeated group {1 name, 2 uint64 ID}, in ascending ID order
//
// The stored list is read once per login; requests that need it before the
// read completes wait and are answered when it does.
#include <utility>

#include "core/conversation/store/conversation_storage.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/storage/config/user_config.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kGroupField = 1;
constexpr uint32_t kGroupNameField = 1;
constexpr uint32_t kGroupIDField = 2;

}  // namespace

void ConversationStorage::ResetConversationGroups() {
  groups_.clear();
  // Requests still waiting for the list of the session that ends are
  // answered as interrupted, not dropped: the app's group list and unread
  // totals wait for exactly one answer.
  std::vector<GroupNamesCallback> list_queue = std::move(group_list_queue_);
  group_list_queue_.clear();
  std::map<std::string, std::vector<GroupIDCallback>> id_queue = std::move(group_id_queue_);
  group_id_queue_.clear();
  for (GroupNamesCallback& callback : list_queue) std::move(callback).Run(kInterruptedCode, "interrupt by uninit", {});
  for (auto& [name, callbacks] : id_queue) {
    for (GroupIDCallback& callback : callbacks) std::move(callback).Run(kInterruptedCode, "interrupt by uninit", -1);
  }
}

void ConversationStorage::LoadConversationGroupList() {
  if (IsStorageDisabled()) return;
  // A load answer that arrives after Uninit (or after a later Init started
  // a new load) belongs to an ended session: its weak reference is dropped.
  group_load_weak_factory_.InvalidateWeakPtrs();
  user_config_->ReadStringValue(kGroupListKey,
                                base::BindOnce(&ConversationStorage::OnLoadConversationGroupList,
                                               group_load_weak_factory_.GetWeakPtr()));
}

void ConversationStorage::OnLoadConversationGroupList(int32_t code, const std::string& message,
                                                      const std::string& value) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  } else if (!value.empty()) {
    PbFieldReader reader;
    if (!reader.ParseFromArray(value.data(), value.size())) {
      NEROVA_LOG(kLogError, "decode buffer failed");
    } else {
      groups_.clear();
      const int count = reader.GetRepeatedMessageSize(kGroupField);
      for (int i = 0; i < count; ++i) {
        std::shared_ptr<PbFieldReader> group = reader.GetRepeatedMessage(kGroupField, static_cast<uint32_t>(i));
        if (!group) continue;
        // The first entry of an ID wins.
        groups_.emplace(group->GetUint64(kGroupIDField), group->GetString(kGroupNameField));
      }
    }
  }
  std::vector<GroupNamesCallback> list_queue = std::move(group_list_queue_);
  group_list_queue_.clear();
  std::map<std::string, std::vector<GroupIDCallback>> id_queue = std::move(group_id_queue_);
  group_id_queue_.clear();
  groups_loaded_ = true;
  const std::vector<std::string> names = GroupNames();
  for (GroupNamesCallback& callback : list_queue) std::move(callback).Run(0, "", names);
  for (auto& [name, callbacks] : id_queue) {
    for (GroupIDCallback& callback : callbacks) AnswerGroupID(name, std::move(callback));
  }
}

std::vector<std::string> ConversationStorage::GroupNames() const {
  std::vector<std::string> names;
  names.reserve(groups_.size());
  for (const auto& [id, name] : groups_) names.push_back(name);
  return names;
}

void ConversationStorage::AnswerGroupID(const std::string& name, GroupIDCallback callback) const {
  const int64_t id = SyncGetConversationGroupID(name);
  if (id < 0) return std::move(callback).Run(kNotFoundCode, "", -1);
  std::move(callback).Run(0, "", id);
}

void ConversationStorage::GetConversationGroupList(GroupNamesCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", {});
  if (groups_loaded_) return std::move(callback).Run(0, "", GroupNames());
  group_list_queue_.push_back(std::move(callback));
}

void ConversationStorage::GetConversationGroupID(const std::string& name, GroupIDCallback callback) {
  if (!callback) return;
  if (IsStorageDisabled()) return std::move(callback).Run(0, "", 0);
  if (groups_loaded_) return AnswerGroupID(name, std::move(callback));
  group_id_queue_[name].push_back(std::move(callback));
}

std::string ConversationStorage::SyncGetConversationGroupName(uint64_t group_id) const {
  if (!groups_loaded_) NEROVA_LOG(kLogError, "conversation group has not been loaded");
  auto it = groups_.find(group_id);
  return it == groups_.end() ? std::string() : it->second;
}

int64_t ConversationStorage::SyncGetConversationGroupID(const std::string& name) const {
  if (!groups_loaded_) NEROVA_LOG(kLogError, "conversation group has not been loaded");
  // The map is in ascending ID order, so the first match is the smallest ID.
  for (const auto& [id, group_name] : groups_) {
    if (group_name == name) return static_cast<int64_t>(id);
  }
  return -1;
}

bool ConversationStorage::HasConversationGroup(uint64_t group_id) const {
  if (!groups_loaded_) NEROVA_LOG(kLogError, "conversation group has not been loaded");
  return groups_.count(group_id) != 0;
}

void ConversationStorage::FreshConversationGroupList(const std::map<uint64_t, std::string>& groups) {
  groups_ = groups;
  SaveConversationGroupList();
}

void ConversationStorage::AddConversationGroup(uint64_t group_id, const std::string& name) {
  groups_.emplace(group_id, name);
  SaveConversationGroupList();
}

void ConversationStorage::RenameConversationGroup(uint64_t group_id, const std::string& name) {
  groups_[group_id] = name;
  SaveConversationGroupList();
}

void ConversationStorage::DeleteConversationGroup(uint64_t group_id) {
  groups_.erase(group_id);
  SaveConversationGroupList();
}

void ConversationStorage::SaveConversationGroupList() {
  if (IsStorageDisabled()) return;
  std::string value;
  if (!groups_.empty()) {
    PbFieldWriter writer;
    for (const auto& [id, name] : groups_) {
      std::shared_ptr<PbFieldWriter> group = writer.AddMessage(kGroupField);
      group->AddString(kGroupNameField, name);
      group->AddUint64(kGroupIDField, id);
    }
    const uint32_t size = writer.ByteSize();
    if (size == 0 || size > kMaxGroupListByteSize) NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
    value.resize(size);
    if (!writer.SerializeToArray(reinterpret_cast<uint8_t*>(value.data()))) {
      NEROVA_LOG(kLogError, "encode buffer failed");
      value.clear();
    }
  }
  user_config_->SetStringValue(kGroupListKey, value);
}
