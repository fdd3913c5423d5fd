// im::FriendInfoUpdateItem: one friend whose profile or friend fields changed,
// with the changed tags. A plain value type.
#ifndef NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIEND_INFO_UPDATE_ITEM_H_
#define NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIEND_INFO_UPDATE_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/user/user_info_item.h"

namespace im {

class NEROVA_CORE_API FriendInfoUpdateItem {
 public:
  FriendInfoUpdateItem();
  FriendInfoUpdateItem(const FriendInfoUpdateItem&);
  FriendInfoUpdateItem(FriendInfoUpdateItem&&) noexcept;
  FriendInfoUpdateItem& operator=(const FriendInfoUpdateItem&);
  FriendInfoUpdateItem& operator=(FriendInfoUpdateItem&&) noexcept;
  virtual ~FriendInfoUpdateItem();

  // "friend_user_id:%s|user_info_item_list:%s", each item as "<item>".
  std::string ToString() const;

  std::string friend_user_id;
  // The converter fills friend_user_id from it.
  uint64_t friend_tiny_id = 0;
  std::vector<UserInfoItem> user_info_item_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIEND_INFO_UPDATE_ITEM_H_
