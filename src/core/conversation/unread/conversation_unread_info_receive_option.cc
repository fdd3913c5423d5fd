// ConversationUnreadInfo: which conversations the receive options leave out
// of the unread totals, kept in the user's key/value store as
//
//   1 repeated bytes  excluded peer user IDs
//   2 repeated bytes  excluded group IDs
//
// and the renaming of the conversation group that a total names.
#include <utility>

#include "core/conversation/unread/conversation_unread_info.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kReceiveNotReceive = 2;
constexpr uint32_t kReceiveWithoutOfflinePush = 3;
constexpr uint32_t kExcludedUsersField = 1;
constexpr uint32_t kExcludedGroupsField = 2;

bool IsExcludedOption(uint32_t option) {
  return option == kReceiveNotReceive || option == kReceiveWithoutOfflinePush;
}

// Adds or removes |id| by |option|; true when the set changed.
bool ApplyOption(std::set<std::string>* excluded, const std::string& id, uint32_t option) {
  if (IsExcludedOption(option)) return excluded->insert(id).second;
  return excluded->erase(id) != 0;
}

}  // namespace

void ConversationUnreadInfo::RegisterReceiveOptionEvents() {
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kGroupReceiveOptionEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateGroupReceiveOption, weak));
  notify_center_->Register(kUserReceiveOptionEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateUserReceiveMessageOption, weak));
  notify_center_->Register(kMutedGroupsEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateMutedGroups, weak));
  notify_center_->Register(kMutedUsersEvent, this,
                           base::BindRepeating(&ConversationUnreadInfo::OnUpdateMutedUsers, weak));
}

void ConversationUnreadInfo::OnUpdateGroupReceiveOption(const std::string& group_id, uint32_t option) {
  excluded_groups_reported_ = true;
  if (ApplyOption(&excluded_group_ids_, group_id, option)) OnExcludedConversationsChanged();
}

void ConversationUnreadInfo::OnUpdateUserReceiveMessageOption(const std::map<std::string, uint32_t>& options) {
  excluded_users_reported_ = true;
  bool changed = false;
  for (const auto& [user_id, option] : options) changed |= ApplyOption(&excluded_c2c_user_ids_, user_id, option);
  if (changed) OnExcludedConversationsChanged();
}

void ConversationUnreadInfo::OnUpdateMutedGroups(const std::set<std::string>& group_ids) {
  excluded_groups_reported_ = true;
  if (group_ids == excluded_group_ids_) return;
  excluded_group_ids_ = group_ids;
  OnExcludedConversationsChanged();
}

void ConversationUnreadInfo::OnUpdateMutedUsers(const std::set<std::string>& user_ids) {
  excluded_users_reported_ = true;
  if (user_ids == excluded_c2c_user_ids_) return;
  excluded_c2c_user_ids_ = user_ids;
  OnExcludedConversationsChanged();
}

void ConversationUnreadInfo::OnExcludedConversationsChanged() {
  UserConfig* config = UserConfig::GetInstance();
  if (!config->IsStorageDisabled()) {
    PbFieldWriter writer;
    for (const std::string& user_id : excluded_c2c_user_ids_) writer.AddString(kExcludedUsersField, user_id);
    for (const std::string& group_id : excluded_group_ids_) writer.AddString(kExcludedGroupsField, group_id);
    std::string value(writer.ByteSize(), '\0');
    if (!value.empty() && !writer.SerializeToArray(reinterpret_cast<uint8_t*>(value.data()))) {
      NEROVA_LOG(kLogError, "encode buffer failed");
      value.clear();
    }
    config->SetStringValue(kExcludedKey, value);
  }
  // Counts of before the change would answer questions for another second.
  count_valid_until_ = 0;
  UpdateUnreadMessageCount();
}

void ConversationUnreadInfo::LoadExcludedConversations() {
  load_weak_factory_.InvalidateWeakPtrs();
  UserConfig* config = UserConfig::GetInstance();
  if (config->IsStorageDisabled()) return;
  config->ReadStringValue(kExcludedKey, base::BindOnce(&ConversationUnreadInfo::OnLoadExcludedConversations,
                                                       load_weak_factory_.GetWeakPtr()));
}

void ConversationUnreadInfo::OnLoadExcludedConversations(int32_t code, const std::string& message,
                                                         const std::string& value) {
  if (code != 0) {
    if (code != UserConfig::kNotFoundCode) {
      NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    }
    return;
  }
  PbFieldReader reader;
  if (!value.empty() && !reader.ParseFromArray(value.data(), value.size())) {
    NEROVA_LOG(kLogError, "decode buffer failed");
    return;
  }
  // What the owners of the options reported since Init is newer than the
  // stored copy.
  bool changed = false;
  if (!excluded_users_reported_) {
    std::set<std::string> users;
    for (uint32_t i = 0; i < reader.GetRepeatedStringSize(kExcludedUsersField); ++i) {
      users.insert(reader.GetRepeatedString(kExcludedUsersField, i));
    }
    changed |= users != excluded_c2c_user_ids_;
    excluded_c2c_user_ids_ = std::move(users);
  }
  if (!excluded_groups_reported_) {
    std::set<std::string> groups;
    for (uint32_t i = 0; i < reader.GetRepeatedStringSize(kExcludedGroupsField); ++i) {
      groups.insert(reader.GetRepeatedString(kExcludedGroupsField, i));
    }
    changed |= groups != excluded_group_ids_;
    excluded_group_ids_ = std::move(groups);
  }
  if (changed) {
    count_valid_until_ = 0;
    UpdateUnreadMessageCount();
  }
}

void ConversationUnreadInfo::OnConversationGroupRenamed(const std::string& old_name, const std::string& new_name) {
  if (old_name == new_name) return;
  auto rename = [&](const im::ConversationListFilter& filter) {
    im::ConversationListFilter renamed = filter;
    renamed.conversation_group_name = new_name;
    return renamed;
  };
  for (auto it = pending_requests_.begin(); it != pending_requests_.end();) {
    if (it->first.conversation_group_name != old_name) {
      ++it;
      continue;
    }
    auto& target = pending_requests_[rename(it->first)];
    for (Question& question : it->second) target.push_back(std::move(question));
    it = pending_requests_.erase(it);
  }
  for (auto it = unread_counts_.begin(); it != unread_counts_.end();) {
    if (it->first.conversation_group_name != old_name) {
      ++it;
      continue;
    }
    unread_counts_[rename(it->first)] = it->second;
    it = unread_counts_.erase(it);
  }
}
