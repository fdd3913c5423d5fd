// im::FriendshipChangeElement (kind 17): a change of friends, applications,
// the blacklist or friend groups made elsewhere. Created by the message
// decoder; owned by its message.
#ifndef NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIENDSHIP_CHANGE_ELEMENT_H_
#define NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIENDSHIP_CHANGE_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/notify_element/friend_info_update_item.h"

namespace im {

class NEROVA_CORE_API FriendshipChangeElement : public MessageBaseElement {
 public:
  FriendshipChangeElement();
  FriendshipChangeElement(const FriendshipChangeElement&);
  FriendshipChangeElement(FriendshipChangeElement&&) noexcept;
  FriendshipChangeElement& operator=(const FriendshipChangeElement&);
  FriendshipChangeElement& operator=(FriendshipChangeElement&&) noexcept;
  ~FriendshipChangeElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[friendship_change] friendship_change_type:%s", the three read times and a
  // detail text chosen by the kind.
  std::string ToString() const override;

  // Kind of change, 0 to 17.
  int32_t friendship_change_type = 0;
  uint64_t application_list_read_timestamp = 0;
  uint64_t response_list_read_timestamp = 0;
  uint64_t recommend_list_read_timestamp = 0;
  std::vector<uint64_t> friend_add_tiny_id_list;
  std::vector<std::string> friend_add_user_id_list;
  std::vector<uint64_t> friend_del_tiny_id_list;
  std::vector<std::string> friend_del_user_id_list;
  std::vector<uint64_t> blacklist_add_tiny_id_list;
  std::vector<std::string> blacklist_add_user_id_list;
  std::vector<uint64_t> blacklist_del_tiny_id_list;
  std::vector<std::string> blacklist_del_user_id_list;
  std::vector<FriendInfoUpdateItem> friend_update_list;
  std::vector<FriendApplication> friend_application_add_list;
  std::vector<FriendApplication> friend_application_del_list;
  std::vector<std::string> friend_group_add_list;
  std::vector<std::string> friend_group_del_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_NOTIFY_ELEMENT_FRIENDSHIP_CHANGE_ELEMENT_H_
