// QormUploadResult: one stored object after an upload, as the message layer
// writes it into an image, sound, video or file element. A plain value type.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_UPLOAD_RESULT_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_UPLOAD_RESULT_H_

#include <cstdint>
#include <string>

struct QormUploadResult {
  // The download URL (or the image version's URL).
  std::string url;
  // App id, "_", user id, "_", object name.
  std::string uuid;
  // Bytes; 0 where not set (image versions other than the origin).
  uint64_t size = 0;
  // 1 image, 2 video, 3 sound, 255 other file.
  uint32_t file_kind = 255;
  // 1 origin, 2 thumbnail, 4 large; 0 when not an image.
  uint32_t image_type = 0;
  // 1 jpeg, 2 gif, 3 png, 4 bmp, 255 other.
  uint32_t image_format = 255;
  // As the server gave them (not cut to 16 bits).
  uint32_t width = 0;
  uint32_t height = 0;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_UPLOAD_RESULT_H_
