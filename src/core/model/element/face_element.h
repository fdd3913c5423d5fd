// im::FaceElement (kind 8): a face (sticker) by index. Owned by its message.
#ifndef NEROVA_CORE_MODEL_ELEMENT_FACE_ELEMENT_H_
#define NEROVA_CORE_MODEL_ELEMENT_FACE_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API FaceElement : public MessageBaseElement {
 public:
  FaceElement();
  FaceElement(const FaceElement&);
  FaceElement(FaceElement&&) noexcept;
  FaceElement& operator=(const FaceElement&);
  FaceElement& operator=(FaceElement&&) noexcept;
  ~FaceElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[face] index:%d|data:%s".
  std::string ToString() const override;

  int32_t index = 0;
  // App data of the face.
  std::string data;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ELEMENT_FACE_ELEMENT_H_
