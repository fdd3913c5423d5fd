// GroupMessageSynchronizerDelegate: where the group synchroniser hands the
// messages it fetched for a group, in the fetcher's order (newest first for
// a fetch from a position, by sequence for a range). |stored| runs once
// every message is through, with whether all their rows were written: the
// synchroniser asks for the next page, or moves on, only then.
// Implemented by the message center; logic thread.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_DELEGATE_H_

#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message.h"
#include "platform/base/callback.h"

class GroupMessageSynchronizerDelegate {
 public:
  virtual ~GroupMessageSynchronizerDelegate() = default;
  virtual void OnSynchronizeGroupMessage(const std::string& group_id,
                                         const std::vector<std::shared_ptr<im::Message>>& messages,
                                         base::OnceCallback<void(bool all_stored)> stored) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_DELEGATE_H_
