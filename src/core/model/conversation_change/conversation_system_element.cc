/*
 * Builds, copies and prints the element that reports conversation changes. The constructor sets
 * the kind, and Clone goes through the copy constructor, so a copy made through a base pointer
 * keeps its lists and maps.
 */
#include "core/model/conversation_change/conversation_system_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

ConversationSystemElement::ConversationSystemElement() { element_type = kElementTypeConversationSystem; }
ConversationSystemElement::ConversationSystemElement(const ConversationSystemElement&) = default;
ConversationSystemElement::ConversationSystemElement(ConversationSystemElement&&) noexcept = default;
ConversationSystemElement& ConversationSystemElement::operator=(const ConversationSystemElement&) = default;
ConversationSystemElement& ConversationSystemElement::operator=(ConversationSystemElement&&) noexcept = default;
ConversationSystemElement::~ConversationSystemElement() = default;

std::unique_ptr<MessageBaseElement> ConversationSystemElement::Clone() const { return std::make_unique<ConversationSystemElement>(*this); }

std::string ConversationSystemElement::ToString() const {
  std::string items;
  // Only conversation_list is printed, its items side by side without a separator; an event that
  // fills just the maps leaves nothing after the last colon.
  for (const auto& item : conversation_list) items += "<" + item.ToString() + ">";
  return internal::Format("[converstaion_system] type:%s, conversation_list_description:%s",
                          ConversationEventTypeToString(type).c_str(), items.c_str());
}

}  // namespace im
