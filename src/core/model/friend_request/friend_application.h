// im::FriendApplication: one friend application, received or sent. A plain
// value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_APPLICATION_H_
#define NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_APPLICATION_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/enums/friend_type.h"

namespace im {

class NEROVA_CORE_API FriendApplication {
 public:
  FriendApplication();
  FriendApplication(const FriendApplication&);
  FriendApplication(FriendApplication&&) noexcept;
  FriendApplication& operator=(const FriendApplication&);
  FriendApplication& operator=(FriendApplication&&) noexcept;
  virtual ~FriendApplication();

  // "user_id:%s|nick_name:%s|face_url:%s|add_time:%llu|add_source:%s|add_wording:%s".
  std::string ToString() const;

  // The other user.
  std::string user_id;
  uint64_t tiny_id = 0;
  std::string nick_name;
  std::string face_url;
  uint64_t add_time = 0;
  std::string add_source;
  std::string add_wording;
  // im::FriendApplicationType: 1 come in, 2 send out, 3 both.
  int32_t type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_APPLICATION_H_
