// GroupHistoryMessageDelegate: where the group history hands the messages of
// each cloud fetch (the message center, which dispatches them as group
// history from the cloud). Logic thread.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_GROUP_HISTORY_MESSAGE_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_GROUP_HISTORY_MESSAGE_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/message/message.h"

class GroupHistoryMessageDelegate {
 public:
  virtual ~GroupHistoryMessageDelegate() = default;
  virtual void OnGetGroupCloudMessage(const std::vector<std::shared_ptr<im::Message>>& messages) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_GROUP_HISTORY_MESSAGE_DELEGATE_H_
