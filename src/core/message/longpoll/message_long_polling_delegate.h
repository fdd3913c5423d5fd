// MessageLongPollingDelegate: where MessageLongPolling hands the messages
// each answer brings (user IDs already filled). Implemented by the message
// center, which dispatches every message of a list in order; logic thread.
#ifndef NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/message/message.h"

class MessageLongPollingDelegate {
 public:
  virtual ~MessageLongPollingDelegate() = default;
  virtual void OnReceiveLongPollingMessages(const std::vector<std::shared_ptr<im::Message>>& messages) = 0;
  virtual void OnReceiveLongPollingBroadcastMessages(const std::vector<std::shared_ptr<im::Message>>& messages) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_DELEGATE_H_
