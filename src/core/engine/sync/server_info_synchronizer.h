// ServerInfoSynchronizer: the synchronisation the engine runs after every
// successful login and re-online. First the conversation list; when it has
// answered, side by side: the joined groups (then their conversations, the
// missed group messages and revokes, and the group unread information), the
// full C2C message synchronisation (then the C2C unread information) and the
// per-peer receive-message options. When the conversation list and both
// unread branches are done, the conversation observers hear the result and,
// after a successful conversation list, the conversation marks are
// synchronised.
//
// Each run carries a task number; a step that finds a newer number (a newer
// run, or a logout, which calls Invalidate) logs and drops the rest of its
// run, so nothing of an old session reaches the app.
//
// Missed group messages are fetched at login whatever the signaling
// preference: at most "synchronize_group_message_config" "max_count" per
// group (20 by default) with its "time_period" (0 by default); after a
// re-online every missing message, with time period 0. A group the user
// leaves (10012) while a run reads the joined groups and their
// conversations is left out of the run's plan: the message module has
// forgotten it (its fetches, what it knew not stored and its mark), and the
// server no longer serves it to a former member.
//
// Logic thread only; the engine constructs it before its logic thread runs
// and destroys it once that thread has stopped. Owned by the engine, which
// outlives the modules and the proxy it is given; module answers and the
// bus listener are bound to a weak reference.
#ifndef NEROVA_CORE_ENGINE_SYNC_SERVER_INFO_SYNCHRONIZER_H_
#define NEROVA_CORE_ENGINE_SYNC_SERVER_INFO_SYNCHRONIZER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/model/conversation/conversation.h"
#include "core/model/group/group_info.h"
#include "platform/base/weak_ptr.h"

class ConversationModule;
class GroupModule;
class IMObserverProxy;
class MessageModule;
class RelationshipModule;
class SynchronizeTask;

class ServerInfoSynchronizer {
 public:
  static constexpr int32_t kGroupNameCardEvent = 10036;
  static constexpr int32_t kGroupRevokeTimeEvent = 10009;
  static constexpr int32_t kGroupMutedEvent = 10021;
  static constexpr int32_t kGroupAtInfoEvent = 10030;
  static constexpr int32_t kGroupLeftEvent = 10012;
  static constexpr uint32_t kDefaultGroupMessageCount = 20;
  static constexpr char kGroupMessageConfigKey[] = "synchronize_group_message_config";

  // None is owned; all must outlive this object.
  ServerInfoSynchronizer(IMObserverProxy* proxy, RelationshipModule* relationship, GroupModule* group,
                         ConversationModule* conversation, MessageModule* message);
  ServerInfoSynchronizer(const ServerInfoSynchronizer&) = delete;
  ServerInfoSynchronizer& operator=(const ServerInfoSynchronizer&) = delete;
  ~ServerInfoSynchronizer();

  // Starts a new run; every older run becomes stale.
  void SynchronizeServerInfo(bool invoke_from_login_complete);
  // A logout: every run in progress becomes stale.
  void Invalidate();
  uint64_t latest_task_id() const { return sync_task_id_; }

 private:
  using TaskPtr = std::shared_ptr<SynchronizeTask>;
  using GroupMap = std::map<std::string, im::GroupInfo>;

  // False (after the "synchronize exception" line) when |task| is stale.
  bool IsCurrent(const TaskPtr& task) const;
  void OnGroupLeft(const std::string& group_id);
  void StopListening();
  void OnSynchronizeConversationList(TaskPtr task, int32_t code, const std::string& message);
  void OnGetJoinedGroupList(TaskPtr task, int32_t code, const std::string& message,
                            const std::vector<im::GroupInfo>& groups);
  void OnGetConversationList(TaskPtr task, GroupMap groups, int32_t code, const std::string& message,
                             std::vector<std::unique_ptr<im::Conversation>> conversations);
  // Asks for the messages of each group beyond what its conversation holds;
  // answers the groups asked for, with the latest sequence they hold now.
  std::map<std::string, uint64_t> SynchronizeMissedGroupMessages(
      const SynchronizeTask& task, const GroupMap& groups,
      const std::vector<std::unique_ptr<im::Conversation>>& conversations);
  void ProcessGroupUnreadInfo(TaskPtr task, const std::vector<GroupUnreadInfo>& infos);
  void ProcessC2CUnreadInfo(TaskPtr task, int32_t code, const std::string& message,
                            const std::vector<C2CUnreadInfo>& infos);
  void OnProcessC2CUnreadInfoCompleted(TaskPtr task, int32_t code, const std::string& message);
  void OnProcessGroupUnreadInfoCompleted(TaskPtr task, int32_t code, const std::string& message);
  void NotifySynchronizeServerInfoResult(const TaskPtr& task);

  IMObserverProxy* const proxy_;
  RelationshipModule* const relationship_;
  GroupModule* const group_;
  ConversationModule* const conversation_;
  MessageModule* const message_;
  uint64_t sync_task_id_ = 0;
  // The groups left since the current run started.
  std::set<std::string> left_groups_;
  // Registered for 10012 on the event bus.
  bool listening_ = false;

  base::WeakPtrFactory<ServerInfoSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_SYNC_SERVER_INFO_SYNCHRONIZER_H_
