// im::MessageBaseElement: the polymorphic base of every message element (a
// message's content is an ordered list of elements, each owned by the message
// through a std::unique_ptr and deleted through the virtual destructor).
// Element objects are plain values: copy them with Clone, use one copy per
// thread.
#ifndef NEROVA_CORE_MODEL_ELEMENT_MESSAGE_BASE_ELEMENT_H_
#define NEROVA_CORE_MODEL_ELEMENT_MESSAGE_BASE_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

// Element kinds; the numbers are stored and sent.
enum ElementType : int32_t {
  kElementTypeText = 1,
  kElementTypeCustom = 2,
  kElementTypeImage = 3,
  kElementTypeSound = 4,
  kElementTypeVideo = 5,
  kElementTypeFile = 6,
  kElementTypeLocation = 7,
  kElementTypeFace = 8,
  kElementTypeGroupTips = 9,
  kElementTypeMerger = 10,
  kElementTypeGroupSystem = 16,
  kElementTypeFriendshipChange = 17,
  kElementTypeFriendInfoChange = 18,
  kElementTypeConversationSystem = 19,
  kElementTypeGroupAt = 20,
  kElementTypeReceiveMessageOption = 21,
  kElementTypeClearUnreadMessage = 22,
  kElementTypeGlobalReceiveMessageOption = 23,
  kElementTypeUserInfoChange = 24,
};

class NEROVA_CORE_API MessageBaseElement {
 public:
  MessageBaseElement();
  MessageBaseElement(const MessageBaseElement&);
  MessageBaseElement(MessageBaseElement&&) noexcept;
  MessageBaseElement& operator=(const MessageBaseElement&);
  MessageBaseElement& operator=(MessageBaseElement&&) noexcept;
  virtual ~MessageBaseElement();

  // A short human-readable summary (used for searching and the stored
  // description column); empty for kinds without one.
  virtual std::string GetDescription() const;
  // The element's log form; empty for the base.
  virtual std::string ToString() const;
  // A deep copy of the element as its own kind (element_type included).
  virtual std::unique_ptr<MessageBaseElement> Clone() const;

  // Kind of the element (ElementType); each subclass's constructor sets its
  // kind, except 22, 23 and 24, which the decoder sets.
  int32_t element_type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ELEMENT_MESSAGE_BASE_ELEMENT_H_
