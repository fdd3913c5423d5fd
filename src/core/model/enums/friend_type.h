// im::FriendType and im::FriendApplicationType: the numbers of a friend
// direction and of a friend application's kind, as the relationship module,
// the server and both interfaces use them.
#ifndef NEROVA_CORE_MODEL_ENUMS_FRIEND_TYPE_H_
#define NEROVA_CORE_MODEL_ENUMS_FRIEND_TYPE_H_

#include <cstdint>

namespace im {

enum FriendType : int32_t {
  kFriendTypeSingle = 1,  // one-way
  kFriendTypeBoth = 2,    // two-way
};

enum FriendApplicationType : int32_t {
  kFriendApplicationTypeComeIn = 1,   // received
  kFriendApplicationTypeSendOut = 2,  // sent
  kFriendApplicationTypeBoth = 3,
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ENUMS_FRIEND_TYPE_H_
