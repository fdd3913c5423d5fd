/*
 * Tags itself as a face and supports copying and logging; without its own GetDescription it
 * inherits the base's empty summary.
 */
#include "core/model/element/face_element.h"

#include "core/model/internal/text_format.h"

namespace im {

FaceElement::FaceElement() { element_type = kElementTypeFace; }
FaceElement::FaceElement(const FaceElement&) = default;
FaceElement::FaceElement(FaceElement&&) noexcept = default;
FaceElement& FaceElement::operator=(const FaceElement&) = default;
FaceElement& FaceElement::operator=(FaceElement&&) noexcept = default;
FaceElement::~FaceElement() = default;

std::unique_ptr<MessageBaseElement> FaceElement::Clone() const { return std::make_unique<FaceElement>(*this); }

std::string FaceElement::ToString() const {
  // The data itself is passed, not its size as for custom elements; %s stops at the first zero
  // byte.
  return internal::Format("[face] index:%d|data:%s", index, data.c_str());
}

}  // namespace im
