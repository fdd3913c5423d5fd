// im::DraftMessage: the draft of a conversation (an optional draft message,
// the app's text or data, and when it was last edited). Owned by its
// conversation; copied with Clone.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_DRAFT_MESSAGE_H_
#define NEROVA_CORE_MODEL_CONVERSATION_DRAFT_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/message/message.h"

namespace im {

class NEROVA_CORE_API DraftMessage {
 public:
  DraftMessage();
  DraftMessage(DraftMessage&&) noexcept;
  DraftMessage& operator=(DraftMessage&&) noexcept;
  DraftMessage(const DraftMessage&) = delete;
  DraftMessage& operator=(const DraftMessage&) = delete;
  virtual ~DraftMessage();

  // A new draft with a clone of the message (when there is one).
  std::unique_ptr<DraftMessage> Clone() const;
  // "edit_time:%llu|custom_info:%s" (the message is not printed).
  std::string ToString() const;

  std::unique_ptr<Message> message;
  // The draft text or the app's data.
  std::string custom_info;
  uint64_t edit_time = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_DRAFT_MESSAGE_H_
