#include "core/engine/sync/server_info_synchronizer.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/module/conversation_module.h"
#include "core/engine/module/group_module.h"
#include "core/engine/module/group_revoke_record.h"
#include "core/engine/module/message_module.h"
#include "core/engine/module/relationship_module.h"
#include "core/engine/observer/im_observer_proxy.h"
#include "core/engine/sync/synchronize_task.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kGroupConversationType = 2;
constexpr int32_t kReceiveOptionNotReceive = 2;
constexpr int32_t kReceiveOptionWithoutOfflinePush = 3;

// An integer member of a JSON object, or |fallback| when it is absent or
// not an integer.
uint32_t IntegerMember(const imjson::Value& object, const char* key, uint32_t fallback) {
  if (!object.HasKey(key)) return fallback;
  const imjson::Value& member = object[key];
  switch (member.GetType()) {
    case imjson::IntValue:
    case imjson::Int64Value:
    case imjson::UInt64Value: {
      const long long value = member.ToInt64();
      if (value < 0) return 0;
      return static_cast<uint32_t>(std::min<long long>(value, UINT32_MAX));
    }
    default:
      return fallback;
  }
}

// Messages the user has not got: those between the conversation's latest
// sequence and the group's next sequence.
uint64_t MissingMessageCount(uint64_t next_sequence, uint64_t local_sequence) {
  if (next_sequence < 2 || next_sequence - 1 < local_sequence) return 0;
  return next_sequence - 1 - local_sequence;
}

}  // namespace

ServerInfoSynchronizer::ServerInfoSynchronizer(IMObserverProxy* proxy, RelationshipModule* relationship,
                                               GroupModule* group, ConversationModule* conversation,
                                               MessageModule* message)
    : proxy_(proxy), relationship_(relationship), group_(group), conversation_(conversation), message_(message) {}

ServerInfoSynchronizer::~ServerInfoSynchronizer() { StopListening(); }

void ServerInfoSynchronizer::StopListening() {
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kGroupLeftEvent, this);
}

void ServerInfoSynchronizer::Invalidate() {
  ++sync_task_id_;
  left_groups_.clear();
  StopListening();
}

void ServerInfoSynchronizer::OnGroupLeft(const std::string& group_id) { left_groups_.insert(group_id); }

void ServerInfoSynchronizer::SynchronizeServerInfo(bool invoke_from_login_complete) {
  // Registered here, on the logic thread, where the bus lives; a logout
  // ends it.
  if (!listening_) {
    listening_ = true;
    NotifyCenter::GetInstance()->Register(
        kGroupLeftEvent, this, base::BindRepeating(&ServerInfoSynchronizer::OnGroupLeft, weak_factory_.GetWeakPtr()));
  }
  left_groups_.clear();
  auto task = std::make_shared<SynchronizeTask>(++sync_task_id_, invoke_from_login_complete);
  NEROVA_LOG(kLogInfo, "synchronize start|task_id:%llu|invoke_from_login_complete:%d",
             static_cast<unsigned long long>(task->task_id), invoke_from_login_complete ? 1 : 0);
  proxy_->NotifySyncServerStart();
  conversation_->SynchronizeConversationList(base::BindOnce(&ServerInfoSynchronizer::OnSynchronizeConversationList,
                                                            weak_factory_.GetWeakPtr(), task));
}

bool ServerInfoSynchronizer::IsCurrent(const TaskPtr& task) const {
  if (task->task_id == sync_task_id_) return true;
  NEROVA_LOG(kLogError, "synchronize exception|task_id:%llu|latest_task_id:%llu",
             static_cast<unsigned long long>(task->task_id), static_cast<unsigned long long>(sync_task_id_));
  return false;
}

void ServerInfoSynchronizer::OnSynchronizeConversationList(TaskPtr task, int32_t code, const std::string& message) {
  if (!IsCurrent(task)) return;
  NEROVA_LOG(kLogInfo, "synchronize conversation complete|task_id:%llu|error_code:%d|error_message:%s",
             static_cast<unsigned long long>(task->task_id), code, message.c_str());
  // A failed conversation list does not stop the run: it becomes the result.
  task->conversation_finished = true;
  task->error_code = code;
  task->error_message = message;
  group_->GetJoinedGroupList(
      true, base::BindOnce(&ServerInfoSynchronizer::OnGetJoinedGroupList, weak_factory_.GetWeakPtr(), task));
  message_->SynchronizeC2CMessage(
      base::BindOnce(&ServerInfoSynchronizer::ProcessC2CUnreadInfo, weak_factory_.GetWeakPtr(), task));
  relationship_->SynchronizeReceiveMessageOption();
}

void ServerInfoSynchronizer::OnGetJoinedGroupList(TaskPtr task, int32_t code, const std::string& message,
                                                  const std::vector<im::GroupInfo>& groups) {
  if (!IsCurrent(task)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "synchronize server, get joined group failed|task_id:%llu|error code:%d|error message:%s",
               static_cast<unsigned long long>(task->task_id), code, message.c_str());
    task->group_unread_finished = true;
    message_->GroupSynchronizationPlanned();
    NotifySynchronizeServerInfoResult(task);
    return;
  }
  if (groups.empty()) {
    NEROVA_LOG(kLogInfo, "synchronize server, joined group list is empty|task_id:%llu",
               static_cast<unsigned long long>(task->task_id));
    task->group_unread_finished = true;
    message_->GroupSynchronizationPlanned();
    NotifySynchronizeServerInfoResult(task);
    return;
  }
  std::vector<im::ConversationKey> keys;
  GroupMap group_map;
  keys.reserve(groups.size());
  for (const im::GroupInfo& group : groups) {
    keys.emplace_back(kGroupConversationType, group.group_id);
    group_map[group.group_id] = group;
  }
  conversation_->GetConversationInfoList(keys, 0,
                                         base::BindOnce(&ServerInfoSynchronizer::OnGetConversationList,
                                                        weak_factory_.GetWeakPtr(), task, std::move(group_map)));
}

void ServerInfoSynchronizer::OnGetConversationList(TaskPtr task, GroupMap groups, int32_t /*code*/,
                                                   const std::string& /*message*/,
                                                   std::vector<std::unique_ptr<im::Conversation>> conversations) {
  if (!IsCurrent(task)) return;
  // Left while the lists were read: planned now, a fetch would save the
  // mark the message module has just dropped, and fail.
  for (const std::string& group_id : left_groups_) {
    if (groups.erase(group_id) == 0) continue;
    NEROVA_LOG(kLogInfo, "synchronize server, group left meanwhile|task_id:%llu|group_id:%s",
               static_cast<unsigned long long>(task->task_id), group_id.c_str());
  }
  const std::map<std::string, uint64_t> fetching = SynchronizeMissedGroupMessages(*task, groups, conversations);

  std::vector<GroupUnreadInfo> unread_infos;
  std::map<std::string, std::string> name_cards;
  std::map<std::string, uint64_t> revoke_times;
  std::set<std::string> muted_groups;
  std::map<std::string, std::vector<im::GroupAtInfo>> at_infos;
  for (const auto& [group_id, group] : groups) {
    if (group.next_message_sequence != 0) message_->NoteGroupLatestSequence(group_id, group.next_message_sequence - 1);
    const im::GroupMemberInfo& self = group.self_member_info;
    if (group.next_message_sequence <= self.message_read_sequence) {
      NEROVA_LOG(kLogError, "wrong next sequence:%u|read sequence:%u|group id:%s", group.next_message_sequence,
                 self.message_read_sequence, group_id.c_str());
    } else {
      GroupUnreadInfo info;
      info.group_id = group_id;
      info.group_latest_sequence = group.next_message_sequence - 1;
      // A group whose missed messages are being fetched keeps its latest
      // sequence: the messages raise it as they are stored. Raised now, it
      // would reach the disk before them, and a process killed in between
      // would never fetch them again.
      if (auto held = fetching.find(group_id); held != fetching.end()) {
        info.group_latest_sequence = std::min<uint64_t>(info.group_latest_sequence, held->second);
      }
      info.group_read_sequence = self.message_read_sequence;
      info.ignored_unread_sequence_count = static_cast<uint32_t>(self.ignored_unread_sequence.size());
      unread_infos.push_back(std::move(info));
    }
    name_cards[group_id] = self.name_card;
    revoke_times[group_id] = group.message_revoke_timestamp;
    if (self.message_receive_option == kReceiveOptionNotReceive ||
        self.message_receive_option == kReceiveOptionWithoutOfflinePush) {
      muted_groups.insert(group_id);
    }
    std::vector<im::GroupAtInfo> unread_at;
    for (const im::GroupAtInfo& at : group.group_at_info_list) {
      if (at.message_sequence > self.message_read_sequence) unread_at.push_back(at);
    }
    if (!unread_at.empty()) at_infos[group_id] = std::move(unread_at);
  }
  message_->GroupSynchronizationPlanned();
  ProcessGroupUnreadInfo(task, unread_infos);

  NotifyCenter* bus = NotifyCenter::GetInstance();
  bus->Post(kGroupNameCardEvent, name_cards);
  bus->Post(kGroupRevokeTimeEvent, revoke_times);
  bus->Post(kGroupMutedEvent, muted_groups);
  if (!at_infos.empty()) bus->Post(kGroupAtInfoEvent, at_infos, true);
}

std::map<std::string, uint64_t> ServerInfoSynchronizer::SynchronizeMissedGroupMessages(
    const SynchronizeTask& task, const GroupMap& groups,
    const std::vector<std::unique_ptr<im::Conversation>>& conversations) {
  std::map<std::string, uint64_t> fetching;
  uint32_t max_count = kDefaultGroupMessageCount;
  uint32_t time_period = 0;
  if (task.invoke_from_login_complete) {
    const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue(kGroupMessageConfigKey);
    if (config.GetType() == imjson::ObjectValue && config.size() > 0) {
      max_count = IntegerMember(config, "max_count", kDefaultGroupMessageCount);
      time_period = IntegerMember(config, "time_period", 0);
    }
  }
  std::vector<GroupRevokeRecord> revokes;
  for (const std::unique_ptr<im::Conversation>& conversation : conversations) {
    if (!conversation) continue;
    auto it = groups.find(conversation->group_id);
    if (it == groups.end()) continue;
    const im::GroupInfo& group = it->second;
    const uint64_t missing = MissingMessageCount(group.next_message_sequence, conversation->group_latest_sequence);
    if (missing != 0) {
      // At login the missed messages are fetched whatever the signaling
      // preference: without them the conversation would show a gap.
      const uint64_t count = task.invoke_from_login_complete ? std::min<uint64_t>(missing, max_count) : missing;
      if (count != 0) {
        // The range ends at the latest sequence seen now: messages sent
        // meanwhile come by push, and must not push the oldest missed ones
        // out of a fetch of the newest |count|.
        message_->SynchronizeGroupMessage(group.group_id,
                                          static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX)),
                                          task.invoke_from_login_complete ? time_period : 0,
                                          group.next_message_sequence - 1);
        fetching[group.group_id] = conversation->group_latest_sequence;
      }
    }
    if (conversation->group_revoke_timestamp < group.message_revoke_timestamp) {
      revokes.push_back({group.group_id, conversation->group_revoke_timestamp, group.message_revoke_timestamp});
    }
  }
  if (!revokes.empty()) message_->SynchronizeGroupRevokeMessage(revokes);
  return fetching;
}

void ServerInfoSynchronizer::ProcessGroupUnreadInfo(TaskPtr task, const std::vector<GroupUnreadInfo>& infos) {
  if (!IsCurrent(task)) return;
  if (infos.empty()) {
    NEROVA_LOG(kLogInfo, "synchronize server, group unread info list is empty|task_id:%llu",
               static_cast<unsigned long long>(task->task_id));
    task->group_unread_finished = true;
    NotifySynchronizeServerInfoResult(task);
    return;
  }
  conversation_->ProcessGroupUnreadInfo(
      true, infos,
      base::BindOnce(&ServerInfoSynchronizer::OnProcessGroupUnreadInfoCompleted, weak_factory_.GetWeakPtr(), task));
}

void ServerInfoSynchronizer::ProcessC2CUnreadInfo(TaskPtr task, int32_t code, const std::string& message,
                                                  const std::vector<C2CUnreadInfo>& infos) {
  if (!IsCurrent(task)) return;
  if (code == 0) {
    conversation_->ProcessC2CUnreadInfo(infos, base::BindOnce(&ServerInfoSynchronizer::OnProcessC2CUnreadInfoCompleted,
                                                              weak_factory_.GetWeakPtr(), task));
    return;
  }
  NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|task_id:%llu", code, message.c_str(),
             static_cast<unsigned long long>(task->task_id));
  task->c2c_unread_finished = true;
  NotifySynchronizeServerInfoResult(task);
}

void ServerInfoSynchronizer::OnProcessC2CUnreadInfoCompleted(TaskPtr task, int32_t, const std::string&) {
  if (!IsCurrent(task)) return;
  NEROVA_LOG(kLogInfo, "synchronize c2c unread info complete|task_id:%llu",
             static_cast<unsigned long long>(task->task_id));
  task->c2c_unread_finished = true;
  NotifySynchronizeServerInfoResult(task);
}

void ServerInfoSynchronizer::OnProcessGroupUnreadInfoCompleted(TaskPtr task, int32_t, const std::string&) {
  if (!IsCurrent(task)) return;
  NEROVA_LOG(kLogInfo, "synchronize group unread info complete|task_id:%llu",
             static_cast<unsigned long long>(task->task_id));
  task->group_unread_finished = true;
  NotifySynchronizeServerInfoResult(task);
}

void ServerInfoSynchronizer::NotifySynchronizeServerInfoResult(const TaskPtr& task) {
  if (!IsCurrent(task)) return;
  if (!task->IsComplete()) return;
  NEROVA_LOG(kLogInfo, "synchronize server complete|task_id:%llu", static_cast<unsigned long long>(task->task_id));
  proxy_->NotifySyncServerFinish(task->error_code, task->error_message);
  if (task->error_code == 0) conversation_->SynchronizeConversationMarkList();
}
