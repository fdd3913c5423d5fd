// im::FriendInfo: a friend: the friend's profile (the im::UserInfo part)
// followed by the friend fields (remark, when and how added, relation, friend
// groups, custom friend fields). Messages carry their sender as a FriendInfo.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_FRIEND_INFO_H_
#define NEROVA_CORE_MODEL_FRIEND_FRIEND_INFO_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"

namespace im {

class NEROVA_CORE_API FriendInfo : public UserInfo {
 public:
  FriendInfo();
  FriendInfo(const FriendInfo&);
  FriendInfo(FriendInfo&&) noexcept;
  FriendInfo& operator=(const FriendInfo&);
  FriendInfo& operator=(FriendInfo&&) noexcept;
  ~FriendInfo() override;

  // Applies the friend tags ("Tag_SNS_IM_Remark", "Tag_SNS_IM_AddTime",
  // "Tag_SNS_IM_AddSource", "Tag_SNS_IM_AddWording", "Tag_SNS_IM_Group" which
  // adds every name of its list, and tags containing "Tag_SNS_Custom_"), then
  // passes every item, whatever its tag, to the profile part.
  void SetUserInfoItem(const UserInfoItem& item);
  void SetUserInfoItem(const std::vector<UserInfoItem>& items);
  // Replaces the profile part; the friend fields stay.
  void SetUserInfo(const UserInfo& info);

  // The profile's text, then "|remark:%s|add_time:%llu|add_source:%s|
  // add_wording:%s|relation_type:%s|friend_groups:%s|custom_info_number:%s|
  // custom_info_string:%s".
  std::string ToString() const;

  std::string remark;
  uint64_t add_time = 0;
  std::string add_source;
  std::string add_wording;
  // 1 in my friend list, 2 in the other's list, 3 both, other none.
  int32_t relation_type = 0;
  // Names of the friend groups the friend belongs to.
  std::set<std::string> friend_groups;
  // Custom friend fields keyed by their full tag.
  std::map<std::string, uint64_t> friend_custom_info_number;
  std::map<std::string, std::string> friend_custom_info_string;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_FRIEND_INFO_H_
