// im::ClearUnreadMessageElement (kind 22, set by the decoder): unread counts
// cleared elsewhere. Owned by its message.
#ifndef NEROVA_CORE_MODEL_NOTIFY_ELEMENT_CLEAR_UNREAD_MESSAGE_ELEMENT_H_
#define NEROVA_CORE_MODEL_NOTIFY_ELEMENT_CLEAR_UNREAD_MESSAGE_ELEMENT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API ClearUnreadMessageElement : public MessageBaseElement {
 public:
  ClearUnreadMessageElement();
  ClearUnreadMessageElement(const ClearUnreadMessageElement&);
  ClearUnreadMessageElement(ClearUnreadMessageElement&&) noexcept;
  ClearUnreadMessageElement& operator=(const ClearUnreadMessageElement&);
  ClearUnreadMessageElement& operator=(ClearUnreadMessageElement&&) noexcept;
  ~ClearUnreadMessageElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[clear_unread_message] ..." with at most the first 10 map entries and "..."
  // when there are more.
  std::string ToString() const override;

  bool clear_c2c_unread_message = false;
  bool clear_group_unread_message = false;
  // Group ID to the latest sequence read.
  std::map<std::string, uint64_t> group_latest_sequence_map;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_NOTIFY_ELEMENT_CLEAR_UNREAD_MESSAGE_ELEMENT_H_
