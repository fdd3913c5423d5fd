// im::FriendResponse: the user's answer to one friend application. A plain
// value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_RESPONSE_H_
#define NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_RESPONSE_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API FriendResponse {
 public:
  FriendResponse();
  FriendResponse(const FriendResponse&);
  FriendResponse(FriendResponse&&) noexcept;
  FriendResponse& operator=(const FriendResponse&);
  FriendResponse& operator=(FriendResponse&&) noexcept;
  virtual ~FriendResponse();

  // "user_id:%s|response_type:%s".
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // Remark to set on acceptance.
  std::string remark;
  // 1 agree, 2 agree and add friend, 3 reject.
  int32_t response_type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_RESPONSE_H_
