// im::UserStatus: a user's online status and custom status text, as the
// relationship module reports it. A plain value type.
#ifndef NEROVA_CORE_MODEL_USER_USER_STATUS_H_
#define NEROVA_CORE_MODEL_USER_USER_STATUS_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API UserStatus {
 public:
  UserStatus();
  UserStatus(const UserStatus&);
  UserStatus(UserStatus&&) noexcept;
  UserStatus& operator=(const UserStatus&);
  UserStatus& operator=(UserStatus&&) noexcept;
  virtual ~UserStatus();

  // "user_id:%s|tiny_id:%llu|status_type:%s|status_time:%u|custom_status:%s".
  std::string ToString() const;

  uint64_t tiny_id = 0;
  std::string user_id;
  // 1 online, 2 offline, 3 not logged in.
  int32_t status_type = 0;
  uint32_t status_time = 0;
  std::string custom_status;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_USER_USER_STATUS_H_
