#include "core/group/manager/group_manager.h"

#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"

namespace {

constexpr char kFile[] = "group_manager";
constexpr int32_t kInvalidParamsCode = 6017;
constexpr int32_t kNotChatRoomCode = 8515;
constexpr size_t kMaxMarkedMembers = 100;
constexpr uint32_t kMinMarkType = 1000;

void LogMarkFailure(int line, const std::string& text) {
  Logger::Log(kLogError, kFile, "MarkGroupMemberList", line, text);
}

}  // namespace

GroupManager::GroupManager() : common_logic_(std::make_unique<GroupCommonLogic>()) {
  common_logic_->SetDelegate(this);
}

GroupManager::~GroupManager() { common_logic_->SetDelegate(nullptr); }

void GroupManager::SetObserver(std::weak_ptr<im::IMGroupObserver> observer) { observer_ = std::move(observer); }

void GroupManager::OnLogin() {
  common_logic_->OnLogin();
  GroupModule::OnLogin();
}

void GroupManager::OnLogout() {
  common_logic_->OnLogout();
  GroupModule::OnLogout();
}

void GroupManager::CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                               ModuleCallback<const std::string&> callback) {
  common_logic_->CreateGroup(info, members, std::move(callback));
}

void GroupManager::DeleteGroup(const std::string& group_id, ModuleCallback<> callback) {
  common_logic_->DeleteGroup(group_id, std::move(callback));
}

void GroupManager::JoinGroup(const std::string& group_id, const std::string& apply_message,
                             ModuleCallback<bool> callback) {
  common_logic_->JoinGroup(group_id, apply_message, std::move(callback));
}

void GroupManager::QuitGroup(const std::string& group_id, ModuleCallback<> callback) {
  common_logic_->QuitGroup(group_id, std::move(callback));
}

void GroupManager::InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                      const std::string& invite_message,
                                      ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  common_logic_->InviteGroupMembers(group_id, user_ids, invite_message, std::move(callback));
}

// No audio/video chat-room logic is part of this build, so every group takes
// the common logic's road; a chat room's server answers for itself.
void GroupManager::DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                      const std::string& delete_message,
                                      ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  common_logic_->DeleteGroupMembers(group_id, user_ids, delete_message, std::move(callback));
}

void GroupManager::BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   const std::string& ban_message, uint32_t duration,
                                   ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  // A mute of no duration is a removal.
  if (duration == 0) return DeleteGroupMembers(group_id, user_ids, ban_message, std::move(callback));
  common_logic_->BanGroupMembers(group_id, user_ids, ban_message, duration, std::move(callback));
}

void GroupManager::MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       uint32_t mark_type, bool, ModuleCallback<> callback) {
  if (group_id.empty() || user_ids.empty()) {
    LogMarkFailure(__LINE__, "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params");
  }
  if (user_ids.size() > kMaxMarkedMembers) {
    LogMarkFailure(__LINE__, "group member count exceeds maximum limit");
    return std::move(callback).Run(kInvalidParamsCode, "group member count exceeds maximum limit");
  }
  if (mark_type < kMinMarkType) {
    LogMarkFailure(__LINE__, FormatString("invalid mark type: %d", static_cast<int>(mark_type)));
    return std::move(callback).Run(kInvalidParamsCode, "invalid mark type");
  }
  // Marking is a chat-room feature, and no chat-room logic is part of this build.
  std::move(callback).Run(kNotChatRoomCode, "marking group member list is only supported in AVChatRoom");
}

// ---- GroupCommonLogicDelegate ----

void GroupManager::OnGroupCreated(const std::string& group_id, const std::string& long_polling_key,
                                  const std::string&) {
  JoinedBookkeeping(group_id, long_polling_key, 1);
}

void GroupManager::OnGroupDeleted(const std::string& group_id) { LeftBookkeeping(group_id); }

void GroupManager::OnGroupJoined(const std::string& group_id, const std::string& long_polling_key,
                                 const std::string&, uint32_t start_sequence) {
  JoinedBookkeeping(group_id, long_polling_key, start_sequence);
}

void GroupManager::OnGroupQuit(const std::string& group_id) { LeftBookkeeping(group_id); }

void GroupManager::JoinedBookkeeping(const std::string& group_id, const std::string& long_polling_key,
                                     uint32_t start_sequence) {
  NotifyCenter* events = NotifyCenter::GetInstance();
  if (!long_polling_key.empty()) events->Post(kLongPollingStartEvent, group_id, long_polling_key, start_sequence);
  events->Post(kGroupJoinedEvent, group_id);
}

void GroupManager::LeftBookkeeping(const std::string& group_id) {
  NotifyCenter::GetInstance()->Post(kGroupLeftEvent, group_id);
  SystemConfig::GetInstance()->RemoveQormSaveRegionForGroup(group_id);
  DataReport::GetInstance()->RemoveGroupSequences(group_id);
}
