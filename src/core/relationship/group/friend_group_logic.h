// FriendGroupLogic: the user's friend groups, kept by the server: read with
// their members, created, deleted, renamed, and filled or emptied. After
// the server's success the group names stored with each friend in the
// store are brought in line; the caller's answer does not wait for that.
// Those edits go through the store's edits (read, change, write back, one
// at a time), so an edit never writes back a record read before an earlier
// change of it was written and so undoes that change.
//
// Logic thread only. Owned by RelationshipManager; holds the shared store
// weakly. Every callback runs exactly once.
#ifndef NEROVA_CORE_RELATIONSHIP_GROUP_FRIEND_GROUP_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_GROUP_FRIEND_GROUP_LOGIC_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_group.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "platform/base/weak_ptr.h"

class FriendInfoStorage;

class FriendGroupLogic {
 public:
  using GroupsCallback = ModuleCallback<const std::vector<im::FriendGroup>&>;
  using OperationsCallback = ModuleCallback<const std::vector<im::FriendOperationResult>&>;

  FriendGroupLogic();
  FriendGroupLogic(const FriendGroupLogic&) = delete;
  FriendGroupLogic& operator=(const FriendGroupLogic&) = delete;
  ~FriendGroupLogic();

  void SetFriendInfoStorage(const std::shared_ptr<FriendInfoStorage>& storage) { storage_ = storage; }

  void GetFriendGroups(const std::vector<std::string>& names, GroupsCallback callback);
  void CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                         OperationsCallback callback);
  void DeleteFriendGroup(const std::vector<std::string>& names, ResultCallback callback);
  void RenameFriendGroup(const std::string& old_name, const std::string& new_name, ResultCallback callback);
  void AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                               OperationsCallback callback);
  void DeleteFriendsFromFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                    OperationsCallback callback);

  void OnLogin() {}
  void OnLogout() {}

 private:
  struct MoveGroupMemberTask {
    std::string name;
    bool add = false;
    std::vector<std::string> user_ids;
    std::map<std::string, uint64_t> tiny_ids;
    OperationsCallback callback;
  };
  // Changes a stored record's group names; true when it is to be written.
  using Edit = std::function<bool(im::FriendInfo* info)>;

  void HandleGroupsResponse(GroupsCallback callback, int32_t code, const std::string& message,
                            im::basic::NQCopyOnWriteBuffer body);
  void SendCreate(std::string name, OperationsCallback callback, const std::map<std::string, uint64_t>& tiny_ids);
  void HandleCreateResponse(std::string name, std::map<uint64_t, std::string> users, OperationsCallback callback,
                            int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void Move(const std::string& name, const std::vector<std::string>& user_ids, bool add,
            OperationsCallback callback);
  void HandleIDConvertResponseForMoveMember(std::shared_ptr<MoveGroupMemberTask> task,
                                            const std::map<std::string, uint64_t>& tiny_ids);
  void HandleMoveGroupMemberResponse(std::shared_ptr<MoveGroupMemberTask> task, int32_t code,
                                     const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  // Reads the records (of |user_ids|, or of every friend when null), edits
  // each and writes back whole those the edit changed; queued behind the
  // store's edits under way.
  void EditStoredGroups(const std::vector<std::string>* user_ids, Edit edit);

  std::weak_ptr<FriendInfoStorage> storage_;
  base::WeakPtrFactory<FriendGroupLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_GROUP_FRIEND_GROUP_LOGIC_H_
