// im::TextElement (kind 1): a text. Owned by its message.
#ifndef NEROVA_CORE_MODEL_ELEMENT_TEXT_ELEMENT_H_
#define NEROVA_CORE_MODEL_ELEMENT_TEXT_ELEMENT_H_

#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API TextElement : public MessageBaseElement {
 public:
  TextElement();
  TextElement(const TextElement&);
  TextElement(TextElement&&) noexcept;
  TextElement& operator=(const TextElement&);
  TextElement& operator=(TextElement&&) noexcept;
  ~TextElement() override;

  std::string GetDescription() const override;
  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[text] content size:%zu" (the text itself is not logged).
  std::string ToString() const override;

  std::string content;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ELEMENT_TEXT_ELEMENT_H_
