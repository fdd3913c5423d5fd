// FriendShipLogic: the friendship commands: add a friend (its wording
// through the sensitive-word filter), answer a friend application, delete
// friends and check relations. Converts user IDs to tiny IDs, sends the
// command and answers with the per-user results; a refusal for one user
// comes back as code 0 with that user's result code. Keeps no state and
// changes no local data: the lists follow through the server's
// notifications and downloads.
//
// Logic thread only. Owned by RelationshipManager. Every callback runs
// exactly once.
#ifndef NEROVA_CORE_RELATIONSHIP_FRIENDSHIP_FRIEND_SHIP_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_FRIENDSHIP_FRIEND_SHIP_LOGIC_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/enums/friend_type.h"
#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/friend_request/friend_response.h"
#include "platform/base/weak_ptr.h"

class FriendShipLogic {
 public:
  using OperationCallback = ModuleCallback<const im::FriendOperationResult&>;
  using OperationsCallback = ModuleCallback<const std::vector<im::FriendOperationResult>&>;
  using CheckCallback = ModuleCallback<const std::vector<im::FriendCheckResult>&>;

  FriendShipLogic();
  FriendShipLogic(const FriendShipLogic&) = delete;
  FriendShipLogic& operator=(const FriendShipLogic&) = delete;
  ~FriendShipLogic();

  void AddFriend(const im::AddFriendParam& param, OperationCallback callback);
  void RespondFriendApplication(const im::FriendResponse& response, OperationCallback callback);
  void DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type, OperationsCallback callback);
  void CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type, CheckCallback callback);

  void OnLogin() {}
  void OnLogout() {}

 private:
  void HandleIDConvertResponseForAddFriend(im::AddFriendParam param, OperationCallback callback,
                                           const std::map<std::string, uint64_t>& tiny_ids);
  void HandleAddFriendResponse(std::string user_id, OperationCallback callback, int32_t code,
                               const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void HandleIDConvertResponseForRespondApplication(im::FriendResponse response, OperationCallback callback,
                                                    const std::map<std::string, uint64_t>& tiny_ids);
  void HandleRespondFriendApplicationResponse(std::string user_id, OperationCallback callback, int32_t code,
                                              const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void HandleIDConvertResponseForDeleteFriends(im::FriendType type, OperationsCallback callback,
                                               const std::map<std::string, uint64_t>& tiny_ids);
  void HandleDeleteFriendsResponse(std::map<uint64_t, std::string> users, OperationsCallback callback, int32_t code,
                                   const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void HandleIDConvertResponseForCheckFriends(im::FriendType type, CheckCallback callback,
                                              const std::map<std::string, uint64_t>& tiny_ids);
  void HandleCheckFriendsResponse(std::map<uint64_t, std::string> users, CheckCallback callback, int32_t code,
                                  const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  base::WeakPtrFactory<FriendShipLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_FRIENDSHIP_FRIEND_SHIP_LOGIC_H_
