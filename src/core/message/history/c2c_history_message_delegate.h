// C2CHistoryMessageDelegate: where the C2C history hands the messages of
// each cloud fetch (the message center, which dispatches them as C2C
// history from the cloud). Logic thread.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_C2C_HISTORY_MESSAGE_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_C2C_HISTORY_MESSAGE_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/message/message.h"

class C2CHistoryMessageDelegate {
 public:
  virtual ~C2CHistoryMessageDelegate() = default;
  virtual void OnGetC2CCloudMessage(const std::vector<std::shared_ptr<im::Message>>& messages) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_C2C_HISTORY_MESSAGE_DELEGATE_H_
