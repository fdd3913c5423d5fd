// FriendInfoDelegate: how the blacklist and the notification handler ask
// for friend information without knowing the friend logic.
// RelationshipManager implements it; receivers hold a plain pointer.
// Logic thread.
#ifndef NEROVA_CORE_RELATIONSHIP_MANAGER_FRIEND_INFO_DELEGATE_H_
#define NEROVA_CORE_RELATIONSHIP_MANAGER_FRIEND_INFO_DELEGATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/friend/friend_info.h"
#include "platform/base/callback.h"

class FriendInfoDelegate {
 public:
  using FriendsInfoCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::FriendInfo>& infos)>;

  virtual ~FriendInfoDelegate() = default;
  virtual void GetFriendsInfoForFriendLogic(const std::vector<std::string>& user_ids,
                                            FriendsInfoCallback callback) = 0;
};

#endif  // NEROVA_CORE_RELATIONSHIP_MANAGER_FRIEND_INFO_DELEGATE_H_
