// C2CMessageSynchronizerDelegate: where the C2C synchroniser hands the
// messages of each peer and says that a run is over. Implemented by the
// message center; logic thread.
#ifndef NEROVA_CORE_MESSAGE_SYNC_C2C_MESSAGE_SYNCHRONIZER_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_SYNC_C2C_MESSAGE_SYNCHRONIZER_DELEGATE_H_

#include <memory>
#include <vector>

#include "core/model/message/message.h"
#include "platform/base/callback.h"

class C2CMessageSynchronizerDelegate {
 public:
  virtual ~C2CMessageSynchronizerDelegate() = default;
  // One peer's messages, oldest first. |stored| runs once every message of
  // the list is through the dispatcher, with true when each row was written
  // (or dropped as known) and false when some row was not; the
  // synchroniser moves its cookie only after true. It may never run when
  // the session ends first.
  virtual void OnSynchronizeC2CMessage(const std::vector<std::shared_ptr<im::Message>>& messages,
                                       base::OnceCallback<void(bool all_stored)> stored) = 0;
  // The run is over; the synchroniser is no longer running.
  virtual void OnSynchronizeC2CMessageFinish(bool success) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_C2C_MESSAGE_SYNCHRONIZER_DELEGATE_H_
