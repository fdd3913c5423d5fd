// MessageReceiverDelegate: where the message receiver hands the messages of
// a push, their tiny IDs converted. Implemented by the message center; logic
// thread.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/message/message.h"

class MessageReceiverDelegate {
 public:
  virtual ~MessageReceiverDelegate() = default;
  // |need_sync|: the push asks for an incremental C2C synchronisation.
  virtual void OnReceiveS2CMessage(bool need_sync, const std::vector<std::shared_ptr<im::Message>>& messages) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_DELEGATE_H_
