// im::CustomElement (kind 2): the app's own payload. Owned by its message.
#ifndef NEROVA_CORE_MODEL_ELEMENT_CUSTOM_ELEMENT_H_
#define NEROVA_CORE_MODEL_ELEMENT_CUSTOM_ELEMENT_H_

#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API CustomElement : public MessageBaseElement {
 public:
  CustomElement();
  CustomElement(const CustomElement&);
  CustomElement(CustomElement&&) noexcept;
  CustomElement& operator=(const CustomElement&);
  CustomElement& operator=(CustomElement&&) noexcept;
  ~CustomElement() override;

  std::string GetDescription() const override;
  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[custom] data size:%zu|description size:%zu".
  std::string ToString() const override;

  // The app's payload (bytes).
  std::string data;
  // Summary text.
  std::string description;
  // Extra text of the app.
  std::string extension;
  // A further text carried by the wire and storage codecs only.
  std::string extra_text;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ELEMENT_CUSTOM_ELEMENT_H_
