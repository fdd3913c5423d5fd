// im::IMRelationshipObserver: changes of the user's own profile, friends,
// blacklist, friend applications, followed users' status and profiles, and
// the global receive-message option.
//
// The relationship module reports to the engine's observer proxy through this
// interface; the app registers its own with
// im::IMEngine::SetRelationshipObserver (weak reference). Called on the logic
// thread. The order of the operations is part of the contract.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_RELATIONSHIP_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_RELATIONSHIP_OBSERVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_status.h"

namespace im {

class NEROVA_CORE_API IMRelationshipObserver {
 public:
  virtual ~IMRelationshipObserver() = default;

  virtual void OnSelfInfoUpdated(const UserInfo& info) = 0;
  virtual void OnFriendInfoChanged(const std::vector<FriendInfo>& friends) = 0;
  virtual void OnFriendListAdded(const std::vector<FriendInfo>& friends) = 0;
  virtual void OnFriendListDeleted(const std::vector<std::string>& user_ids) = 0;
  virtual void OnBlackListAdded(const std::vector<FriendInfo>& friends) = 0;
  virtual void OnBlackListDeleted(const std::vector<std::string>& user_ids) = 0;
  virtual void OnFriendApplicationListAdded(const std::vector<FriendApplication>& applications) = 0;
  virtual void OnFriendApplicationListDeleted(const std::vector<std::string>& user_ids) = 0;
  virtual void OnFriendApplicationListRead() = 0;
  virtual void OnUserStatusChanged(const std::vector<UserStatus>& statuses) = 0;
  virtual void OnUserInfoChanged(const std::vector<UserInfo>& infos) = 0;
  // The option, then its time window: start hour, minute, second, start
  // time stamp and duration.
  virtual void OnAllReceiveMessageOptChanged(uint32_t option, uint32_t start_hour, uint32_t start_minute,
                                             uint32_t start_second, uint32_t start_time_stamp,
                                             uint32_t duration) = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_RELATIONSHIP_OBSERVER_H_
