// MessageRevokerInfo: who revoked a message and why, as the message
// observer's revoke event carries it per revoked message. A plain value.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_MESSAGE_REVOKER_INFO_H_
#define NEROVA_CORE_ENGINE_OBSERVER_MESSAGE_REVOKER_INFO_H_

#include <string>

#include "core/model/user/user_info.h"

struct MessageRevokerInfo {
  im::UserInfo revoker;
  std::string reason;
};

#endif  // NEROVA_CORE_ENGINE_OBSERVER_MESSAGE_REVOKER_INFO_H_
