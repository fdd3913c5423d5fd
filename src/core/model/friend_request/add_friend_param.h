// im::AddFriendParam: a request to add one friend. A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_REQUEST_ADD_FRIEND_PARAM_H_
#define NEROVA_CORE_MODEL_FRIEND_REQUEST_ADD_FRIEND_PARAM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/enums/friend_type.h"

namespace im {

class NEROVA_CORE_API AddFriendParam {
 public:
  AddFriendParam();
  AddFriendParam(const AddFriendParam&);
  AddFriendParam(AddFriendParam&&) noexcept;
  AddFriendParam& operator=(const AddFriendParam&);
  AddFriendParam& operator=(AddFriendParam&&) noexcept;
  virtual ~AddFriendParam();

  // "user_id:%s|remark:%s|group_name:%s|add_wording:%s|add_source:%s|add_type:%s".
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  std::string remark;
  // Friend group to put the friend in.
  std::string group_name;
  std::string add_wording;
  std::string add_source;
  // im::FriendType: 1 single (one-way), 2 both.
  int32_t add_type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_REQUEST_ADD_FRIEND_PARAM_H_
