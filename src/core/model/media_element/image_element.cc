/*
 * Builds, copies and prints the image element. The constructor stamps the kind that Message reads
 * from the base class, Clone goes through the copy constructor so that a message can copy elements
 * without knowing their class, and ToString gives the log text that Message puts into its own.
 */
#include "core/model/media_element/image_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"
#include "core/model/media_element/url_list_text.h"

namespace im {

ImageElement::ImageElement() { element_type = kElementTypeImage; }
ImageElement::ImageElement(const ImageElement&) = default;
ImageElement::ImageElement(ImageElement&&) noexcept = default;
ImageElement& ImageElement::operator=(const ImageElement&) = default;
ImageElement& ImageElement::operator=(ImageElement&&) noexcept = default;
ImageElement::~ImageElement() = default;

// The defaulted copy constructor takes the base part and the fields along, so a new field needs no
// change here.
std::unique_ptr<MessageBaseElement> ImageElement::Clone() const { return std::make_unique<ImageElement>(*this); }

std::string ImageElement::ToString() const {
  // Arguments pair with the format by position, so a new line needs its argument at the same
  // place. The c_str() pointers into temporaries stay valid until the whole call ends. UrlLogText
  // cuts the query: "a/b?k=1" prints as "a/b?<query:3 bytes>".
  return internal::Format(
      "[image] format:%s\n        compress_type:%s\n        origin_image_uuid:%s\n        origin_image_url:%s\n"
      "        origin_image_file_path:%s\n        origin_image_file_size:%d bytes\n        origin_image_width:%d\n"
      "        origin_image_height:%d\n        thumb_image_uuid:%s\n        thumb_image_url:%s\n"
      "        thumb_image_file_size:%d bytes\n        thumb_image_width:%d\n        thumb_image_height:%d\n"
      "        large_image_uuid:%s\n        large_image_url:%s\n        large_image_file_size:%d bytes\n"
      "        large_image_width:%d\n        large_image_height:%d",
      ImageFormatToString(format).c_str(), ImageTypeToString(compress_type).c_str(), origin_image_uuid.c_str(),
      internal::UrlLogText(origin_image_url).c_str(), origin_image_file_path.c_str(), static_cast<int>(origin_image_file_size),
      static_cast<int>(origin_image_width), static_cast<int>(origin_image_height), thumb_image_uuid.c_str(),
      internal::UrlLogText(thumb_image_url).c_str(), static_cast<int>(thumb_image_file_size), static_cast<int>(thumb_image_width),
      static_cast<int>(thumb_image_height), large_image_uuid.c_str(), internal::UrlLogText(large_image_url).c_str(),
      static_cast<int>(large_image_file_size), static_cast<int>(large_image_width),
      static_cast<int>(large_image_height));
}

}  // namespace im
