// im::RelayElement (kind 10, the merger element): a bundle of forwarded
// messages, either carried inside the message (the owned message list and
// its encoded form) or stored on the server under its relay keys. Owned by
// its message; copying it clones every bundled message.
#ifndef NEROVA_CORE_MODEL_ELEMENT_RELAY_ELEMENT_H_
#define NEROVA_CORE_MODEL_ELEMENT_RELAY_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

namespace im {

class NEROVA_CORE_API RelayElement : public MessageBaseElement {
 public:
  RelayElement();
  // Copies every field; the bundled messages are cloned, in order.
  RelayElement(const RelayElement& other);
  RelayElement(RelayElement&&) noexcept;
  // No effect on self-assignment; otherwise drops its own bundled messages
  // and takes clones of the other's.
  RelayElement& operator=(const RelayElement& other);
  RelayElement& operator=(RelayElement&&) noexcept;
  ~RelayElement() override;

  // The title followed by " " and each abstract line.
  std::string GetDescription() const override;
  std::unique_ptr<MessageBaseElement> Clone() const override;
  // "[relay] title:%s\n".
  std::string ToString() const override;

  std::string title;
  // Shown by clients that cannot show a bundle.
  std::string compatible_text;
  std::vector<std::string> abstract_list;
  // Server-side IDs of the bundle's content (protocol-buffer and JSON forms).
  std::string relay_pb_key;
  std::string relay_json_key;
  // The bundle's encoded content when it travels inside the message.
  std::string relay_buffer;
  uint32_t message_number = 0;
  std::vector<std::unique_ptr<Message>> message_list;
  // The nesting depth of the bundle is over the limit.
  bool layer_over_limit = false;
  // Key of the message that carries this element, kept by the interface
  // layers so that the bundle can be downloaded later.
  MessageKey message_key;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ELEMENT_RELAY_ELEMENT_H_
