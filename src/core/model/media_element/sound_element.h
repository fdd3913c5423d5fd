// im::SoundElement (kind 4): a sound file. Owned by its message.
#ifndef NEROVA_CORE_MODEL_MEDIA_ELEMENT_SOUND_ELEMENT_H_
#define NEROVA_CORE_MODEL_MEDIA_ELEMENT_SOUND_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API SoundElement : public MessageBaseElement {
 public:
  SoundElement();
  SoundElement(const SoundElement&);
  SoundElement(SoundElement&&) noexcept;
  SoundElement& operator=(const SoundElement&);
  SoundElement& operator=(SoundElement&&) noexcept;
  ~SoundElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[sound] uuid:%s" and the indented file fields and URLs.
  std::string ToString() const override;

  // Storage ID of the sound file.
  std::string uuid;
  // Carried by the codecs only.
  std::string extra_text;
  std::string file_path;
  uint32_t file_size = 0;
  // Seconds.
  uint32_t duration = 0;
  // 0 default, 1 group, 2 c2c, 3 user face, 4 group face.
  uint32_t business_id = 0;
  // Download URLs, first preferred.
  std::vector<std::string> sound_download_url;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MEDIA_ELEMENT_SOUND_ELEMENT_H_
