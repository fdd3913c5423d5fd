// GroupMessageSynchronizerDelegate: where the group synchroniser hands the
// messages it fetched for a group, in the fetcher's order (newest first).
// Implemented by the message center; logic thread.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_DELEGATE_H_

#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message.h"

class GroupMessageSynchronizerDelegate {
 public:
  virtual ~GroupMessageSynchronizerDelegate() = default;
  virtual void OnSynchronizeGroupMessage(const std::string& group_id,
                                         const std::vector<std::shared_ptr<im::Message>>& messages) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_DELEGATE_H_
