// BriefUserInfo: what the modules need of a user's profile: the value the
// user-information provider answers with and the relationship module's
// profile cache holds. A plain value record that owns its strings; copied
// freely between the engine and the modules on the logic thread.
#ifndef NEROVA_CORE_ENGINE_RECORD_BRIEF_USER_INFO_H_
#define NEROVA_CORE_ENGINE_RECORD_BRIEF_USER_INFO_H_

#include <cstdint>
#include <string>

#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info.h"

class BriefUserInfo {
 public:
  BriefUserInfo();
  BriefUserInfo(const BriefUserInfo&);
  BriefUserInfo& operator=(const BriefUserInfo&);
  virtual ~BriefUserInfo();

  // Copies user ID, tiny ID, nickname, face URL and last update time; the
  // friend remark keeps its value.
  void AssignFromUserInfo(const im::UserInfo& info);
  // The same from the friend's profile, and the friend's remark.
  void AssignFromFriendInfo(const im::FriendInfo& info);

  std::string user_id;
  uint64_t tiny_id = 0;
  std::string nick_name;
  std::string face_url;
  // Set only from a friend record.
  std::string friend_remark;
  uint64_t last_update_time = 0;
};

#endif  // NEROVA_CORE_ENGINE_RECORD_BRIEF_USER_INFO_H_
