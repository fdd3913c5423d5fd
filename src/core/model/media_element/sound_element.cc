/*
 * Builds, copies and prints the sound element, whose kind is set on construction and whose log
 * text joins that of the owning message.
 */
#include "core/model/media_element/sound_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"
#include "core/model/media_element/url_list_text.h"

namespace im {

SoundElement::SoundElement() { element_type = kElementTypeSound; }
SoundElement::SoundElement(const SoundElement&) = default;
SoundElement::SoundElement(SoundElement&&) noexcept = default;
SoundElement& SoundElement::operator=(const SoundElement&) = default;
SoundElement& SoundElement::operator=(SoundElement&&) noexcept = default;
SoundElement::~SoundElement() = default;

std::unique_ptr<MessageBaseElement> SoundElement::Clone() const { return std::make_unique<SoundElement>(*this); }

std::string SoundElement::ToString() const {
  // UrlListText ends each URL with a line feed, so this text ends with one when there are URLs and
  // right after the label when the list is empty. The list stands last, so no field has to follow
  // it.
  return internal::Format(
      "[sound] uuid:%s\n        file_path:%s\n        file_size:%d bytes\n        duration:%ds\n"
      "        business_id:%s\n        sound_download_url:%s",
      uuid.c_str(), file_path.c_str(), static_cast<int>(file_size), static_cast<int>(duration),
      FileBusinessIDToString(static_cast<int>(business_id)).c_str(), internal::UrlListText(sound_download_url).c_str());
}

}  // namespace im
