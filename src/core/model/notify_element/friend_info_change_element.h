// im::FriendInfoChangeElement (kind 18 for a friend's profile, 24 for the
// user's own, which the decoder sets): the changed tags. Owned by its message.
#ifndef NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIEND_INFO_CHANGE_ELEMENT_H_
#define NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIEND_INFO_CHANGE_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/user/user_info_item.h"

namespace im {

class NEROVA_CORE_API FriendInfoChangeElement : public MessageBaseElement {
 public:
  FriendInfoChangeElement();
  FriendInfoChangeElement(const FriendInfoChangeElement&);
  FriendInfoChangeElement(FriendInfoChangeElement&&) noexcept;
  FriendInfoChangeElement& operator=(const FriendInfoChangeElement&);
  FriendInfoChangeElement& operator=(FriendInfoChangeElement&&) noexcept;
  ~FriendInfoChangeElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[userinfo_change] user_id:%s..." for kind 24, else
  // "[friendinfo_change] friend_user_id:%s...", with the items as "<item>".
  std::string ToString() const override;

  // The friend (kind 18) or the user (kind 24).
  std::string user_id;
  uint64_t tiny_id = 0;
  std::vector<UserInfoItem> user_info_item_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIEND_INFO_CHANGE_ELEMENT_H_
