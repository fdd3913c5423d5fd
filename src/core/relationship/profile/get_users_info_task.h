// GetUsersInfoTask: one pending UserInfoLogic::GetUsersInfo call: the IDs
// still to resolve, the records to ask the server for, the profiles found
// so far, the caller's callback and the codec of its current request.
// Owned by UserInfoLogic's task table; logic thread.
#ifndef NEROVA_CORE_RELATIONSHIP_PROFILE_GET_USERS_INFO_TASK_H_
#define NEROVA_CORE_RELATIONSHIP_PROFILE_GET_USERS_INFO_TASK_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info.h"
#include "core/relationship/wire/user_info_codec.h"
#include "platform/base/callback.h"

struct GetUsersInfoTask {
  using Callback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::UserInfo>& infos)>;

  bool save = false;
  std::set<std::string> user_ids;
  std::vector<im::FriendInfo> to_ask;
  std::vector<im::UserInfo> results;
  Callback callback;
  UserInfoCodec codec;
  // Requests sent so far; the server's "ask again" lists are followed only
  // up to a bound.
  uint32_t rounds = 0;
};

#endif  // NEROVA_CORE_RELATIONSHIP_PROFILE_GET_USERS_INFO_TASK_H_
