// im::UserInfo: a user's profile. The relationship module fills it from
// server answers and the profile cache; messages carry the sender's profile.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_USER_USER_INFO_H_
#define NEROVA_CORE_MODEL_USER_USER_INFO_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/user/user_info_item.h"

namespace im {

class NEROVA_CORE_API UserInfo {
 public:
  UserInfo();
  UserInfo(const UserInfo&);
  UserInfo(UserInfo&&) noexcept;
  UserInfo& operator=(const UserInfo&);
  UserInfo& operator=(UserInfo&&) noexcept;
  virtual ~UserInfo();

  // Sets the field that the item's tag names ("Tag_Profile_IM_..." standard
  // fields; any tag containing "Tag_Profile_Custom_" goes to the custom map
  // of its value type under the full tag). Other tags change nothing.
  void SetUserInfoItem(const UserInfoItem& item);
  // Applies each item in order.
  void SetUserInfoItem(const std::vector<UserInfoItem>& items);

  // Two profiles name the same user: same user ID and same tiny ID.
  bool operator==(const UserInfo& other) const;
  bool operator!=(const UserInfo& other) const { return !(*this == other); }

  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  std::string nick_name;
  std::string face_url;
  // 1 male, 2 female, 0 not set.
  int32_t gender = 0;
  uint32_t birthday = 0;
  uint32_t language = 0;
  std::string location;
  // Self signature (the profile text, not a credential).
  std::string signature;
  uint32_t level = 0;
  uint32_t role = 0;
  // Friend requests: 0 allow any, 1 need confirm, 2 deny any.
  int32_t allow_type = 0;
  uint64_t standard_sequence = 0;
  uint64_t custom_sequence = 0;
  // Custom profile fields keyed by their full tag.
  std::map<std::string, uint64_t> custom_info_number;
  std::map<std::string, std::string> custom_info_string;
  uint64_t last_update_time = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_USER_USER_INFO_H_
