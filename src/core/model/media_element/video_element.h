// im::VideoElement (kind 5): a video and its snapshot picture. Owned by its
// message.
#ifndef NEROVA_CORE_MODEL_MEDIA_ELEMENT_VIDEO_ELEMENT_H_
#define NEROVA_CORE_MODEL_MEDIA_ELEMENT_VIDEO_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API VideoElement : public MessageBaseElement {
 public:
  VideoElement();
  VideoElement(const VideoElement&);
  VideoElement(VideoElement&&) noexcept;
  VideoElement& operator=(const VideoElement&);
  VideoElement& operator=(VideoElement&&) noexcept;
  ~VideoElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[video] video_uuid:%s" and the indented video and snapshot fields.
  std::string ToString() const override;

  std::string video_uuid;
  // Type text of the video file.
  std::string video_type;
  // Carried by the codecs only.
  std::string extra_text;
  std::string video_file_path;
  uint32_t video_file_size = 0;
  // Seconds.
  uint32_t video_duration = 0;
  std::vector<std::string> video_download_url;
  std::string snapshot_uuid;
  std::string snapshot_type;
  std::string snapshot_file_path;
  uint32_t snapshot_file_size = 0;
  uint32_t snapshot_width = 0;
  uint32_t snapshot_height = 0;
  std::vector<std::string> snapshot_download_url;
  // As for sound.
  uint32_t business_id = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MEDIA_ELEMENT_VIDEO_ELEMENT_H_
