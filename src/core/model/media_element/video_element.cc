/*
 * Builds, copies and prints the video element, which holds the video and its snapshot picture side
 * by side. The constructor sets the kind, Clone copies both halves through the copy constructor,
 * and ToString prints the video fields, then the business ID, then the snapshot fields.
 */
#include "core/model/media_element/video_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"
#include "core/model/media_element/url_list_text.h"

namespace im {

VideoElement::VideoElement() { element_type = kElementTypeVideo; }
VideoElement::VideoElement(const VideoElement&) = default;
VideoElement::VideoElement(VideoElement&&) noexcept = default;
VideoElement& VideoElement::operator=(const VideoElement&) = default;
VideoElement& VideoElement::operator=(VideoElement&&) noexcept = default;
VideoElement::~VideoElement() = default;

// Answers a full VideoElement behind the base pointer; Message::Clone relies on this to keep the
// kind and fields. The strings and URL lists are duplicated, so the two elements can change
// independently.
std::unique_ptr<MessageBaseElement> VideoElement::Clone() const { return std::make_unique<VideoElement>(*this); }

std::string VideoElement::ToString() const {
  // The URL text ends with a line feed of its own, so business_id follows it
  // directly.
  return internal::Format(
      "[video] video_uuid:%s\n        video_type:%s\n        video_file_path:%s\n"
      "        video_file_size:%d bytes\n        video_duration:%ds\n        video_download_url:%s"
      "        business_id:%s\n        snapshot_uuid:%s\n        snapshot_type:%s\n"
      "        snapshot_file_path:%s\n        snapshot_file_size:%d bytes\n        snapshot_width:%d\n"
      "        snapshot_height:%d\n        snapshot_download_url:%s",
      video_uuid.c_str(), video_type.c_str(), video_file_path.c_str(), static_cast<int>(video_file_size),
      static_cast<int>(video_duration), internal::UrlListText(video_download_url).c_str(),
      FileBusinessIDToString(static_cast<int>(business_id)).c_str(), snapshot_uuid.c_str(), snapshot_type.c_str(),
      snapshot_file_path.c_str(), static_cast<int>(snapshot_file_size), static_cast<int>(snapshot_width),
      static_cast<int>(snapshot_height), internal::UrlListText(snapshot_download_url).c_str());
}

}  // namespace im
