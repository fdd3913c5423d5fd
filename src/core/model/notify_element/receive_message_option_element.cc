/*
 * Builds, clones and prints a change of the message receive option. The constructor sets the kind
 * for options of some users, but ToString does not look at the kind: it writes the ID sets and the
 * quiet period in one layout for both.
 */
#include "core/model/notify_element/receive_message_option_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

ReceiveMessageOptionElement::ReceiveMessageOptionElement() { element_type = kElementTypeReceiveMessageOption; }
ReceiveMessageOptionElement::ReceiveMessageOptionElement(const ReceiveMessageOptionElement&) = default;
ReceiveMessageOptionElement::ReceiveMessageOptionElement(ReceiveMessageOptionElement&&) noexcept = default;
ReceiveMessageOptionElement& ReceiveMessageOptionElement::operator=(const ReceiveMessageOptionElement&) = default;
ReceiveMessageOptionElement& ReceiveMessageOptionElement::operator=(ReceiveMessageOptionElement&&) noexcept = default;
ReceiveMessageOptionElement::~ReceiveMessageOptionElement() = default;

std::unique_ptr<MessageBaseElement> ReceiveMessageOptionElement::Clone() const { return std::make_unique<ReceiveMessageOptionElement>(*this); }

std::string ReceiveMessageOptionElement::ToString() const {
  // Both ID collections are sets, so the IDs print in sorted order and without duplicates,
  // whatever order they were added in.
  std::string tiny_ids = internal::EachFollowedBy(tiny_id_set, " ", [](uint64_t id) { return std::to_string(id); });
  std::string user_ids = internal::EachFollowedBy(user_id_set, " ", [](const std::string& id) { return id; });
  // Fields the current kind does not use still appear, so an element with no period set shows
  // start_time:0, end_time:0 and is_repeated:0.
  return internal::Format(
      "[message_receive] tinyid_description:%s\n                  userid_description:%s\n                  receive_option:%s\n"
      "                  start_time:%u\n                  end_time:%u\n                  is_repeated:%d\n",
      tiny_ids.c_str(), user_ids.c_str(), MessageReceiveOptionToString(receive_option).c_str(), start_time,
      end_time, is_repeated ? 1 : 0);
}

}  // namespace im
