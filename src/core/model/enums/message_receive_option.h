// im::MessageReceiveOption: how messages of a peer or group are received.
// 0 means no option set.
#ifndef NEROVA_CORE_MODEL_ENUMS_MESSAGE_RECEIVE_OPTION_H_
#define NEROVA_CORE_MODEL_ENUMS_MESSAGE_RECEIVE_OPTION_H_

#include <cstdint>

namespace im {

enum MessageReceiveOption : int32_t {
  kMessageReceiveOptionAutoReceive = 1,
  kMessageReceiveOptionNotReceive = 2,
  kMessageReceiveOptionReceiveWithoutOfflinePush = 3,
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ENUMS_MESSAGE_RECEIVE_OPTION_H_
