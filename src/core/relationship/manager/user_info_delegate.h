// UserInfoDelegate: how the friend logic asks for user profiles without
// knowing the profile logic: RelationshipManager implements it and hands
// itself to the objects that need profiles, which hold it as a plain,
// non-owning pointer (taken back before the module deletes them).
// Logic thread.
#ifndef NEROVA_CORE_RELATIONSHIP_MANAGER_USER_INFO_DELEGATE_H_
#define NEROVA_CORE_RELATIONSHIP_MANAGER_USER_INFO_DELEGATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/user/user_info.h"
#include "platform/base/callback.h"

class UserInfoDelegate {
 public:
  using UsersInfoCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::UserInfo>& infos)>;

  virtual ~UserInfoDelegate() = default;
  virtual void GetUsersInfoForFriendLogic(const std::vector<std::string>& user_ids, bool force_update, uint32_t save,
                                          UsersInfoCallback callback) = 0;
};

#endif  // NEROVA_CORE_RELATIONSHIP_MANAGER_USER_INFO_DELEGATE_H_
