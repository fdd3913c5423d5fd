// GroupManager: the engine's group module. It owns the group logic objects,
// implements the delegates through which they report back, and is the entry
// of every engine group operation, which it hands to the object that
// carries it out. Successes that concern other modules become events: a
// joined group (10011 for a chat room's long polling, 10035 for the repeat
// checker), a left or dismissed group (10012).
//
// Operations whose logic object is not part of this build fall through to
// the GroupModule stand-in (7012), as does the brief group information; the
// stand-in's read-position relay (10017 to 10008) keeps running while a user
// is logged in.
//
// Made by GroupModuleFactory and owned by the engine for the life of the
// process; logic thread only.
#ifndef NEROVA_CORE_GROUP_MANAGER_GROUP_MANAGER_H_
#define NEROVA_CORE_GROUP_MANAGER_GROUP_MANAGER_H_

#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/group_module.h"
#include "core/group/common/group_common_logic.h"
#include "core/group/common/group_common_logic_delegate.h"
#include "platform/base/weak_ptr.h"

class GroupManager : public GroupModule, public GroupCommonLogicDelegate {
 public:
  static constexpr int32_t kLongPollingStartEvent = 10011;
  static constexpr int32_t kGroupLeftEvent = 10012;
  static constexpr int32_t kGroupJoinedEvent = 10035;

  GroupManager();
  GroupManager(const GroupManager&) = delete;
  GroupManager& operator=(const GroupManager&) = delete;
  ~GroupManager() override;

  void SetObserver(std::weak_ptr<im::IMGroupObserver> observer) override;
  void OnLogin() override;
  void OnLogout() override;

  void CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                   ModuleCallback<const std::string&> callback) override;
  void DeleteGroup(const std::string& group_id, ModuleCallback<> callback) override;
  void JoinGroup(const std::string& group_id, const std::string& apply_message,
                 ModuleCallback<bool> callback) override;
  void QuitGroup(const std::string& group_id, ModuleCallback<> callback) override;
  void InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& invite_message,
                          ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) override;
  void DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                          const std::string& delete_message,
                          ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) override;
  void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                       const std::string& ban_message, uint32_t duration,
                       ModuleCallback<const std::vector<im::GroupMemberOperationResult>&> callback) override;
  void MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                           uint32_t mark_type, bool enable_mark, ModuleCallback<> callback) override;

  // GroupCommonLogicDelegate:
  void OnGroupCreated(const std::string& group_id, const std::string& long_polling_key,
                      const std::string& member_key) override;
  void OnGroupDeleted(const std::string& group_id) override;
  void OnGroupJoined(const std::string& group_id, const std::string& long_polling_key,
                     const std::string& member_key, uint32_t start_sequence) override;
  void OnGroupQuit(const std::string& group_id) override;

 private:
  void JoinedBookkeeping(const std::string& group_id, const std::string& long_polling_key, uint32_t start_sequence);
  void LeftBookkeeping(const std::string& group_id);

  std::unique_ptr<GroupCommonLogic> common_logic_;
  std::weak_ptr<im::IMGroupObserver> observer_;
  base::WeakPtrFactory<GroupManager> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_MANAGER_GROUP_MANAGER_H_
