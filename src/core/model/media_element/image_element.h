// im::ImageElement (kind 3): one image in three renditions (origin, thumbnail,
// large). Owned by its message.
#ifndef NEROVA_CORE_MODEL_MEDIA_ELEMENT_IMAGE_ELEMENT_H_
#define NEROVA_CORE_MODEL_MEDIA_ELEMENT_IMAGE_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API ImageElement : public MessageBaseElement {
 public:
  ImageElement();
  ImageElement(const ImageElement&);
  ImageElement(ImageElement&&) noexcept;
  ImageElement& operator=(const ImageElement&);
  ImageElement& operator=(ImageElement&&) noexcept;
  ~ImageElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[image] format:%s" and one indented line per rendition field.
  std::string ToString() const override;

  // 1 jpg, 2 gif, 3 png, 4 bmp.
  int32_t format = 255;
  // 0 origin, 1 high, 2 low.
  int32_t compress_type = 255;
  // Carried by the codecs, not shown by the interfaces.
  std::string extra_text;
  std::string origin_image_uuid;
  std::string origin_image_url;
  std::string origin_image_file_path;
  uint32_t origin_image_file_size = 0;
  uint32_t origin_image_width = 0;
  uint32_t origin_image_height = 0;
  std::string thumb_image_uuid;
  std::string thumb_image_url;
  uint32_t thumb_image_file_size = 0;
  uint32_t thumb_image_width = 0;
  uint32_t thumb_image_height = 0;
  std::string large_image_uuid;
  std::string large_image_url;
  uint32_t large_image_file_size = 0;
  uint32_t large_image_width = 0;
  uint32_t large_image_height = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MEDIA_ELEMENT_IMAGE_ELEMENT_H_
