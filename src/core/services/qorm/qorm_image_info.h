// QormImageInfo: one version of an uploaded image as the object-storage
// signature service describes it. A plain value type.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_IMAGE_INFO_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_IMAGE_INFO_H_

#include <cstdint>
#include <string>

struct QormImageInfo {
  static constexpr uint32_t kThumb = 1;
  static constexpr uint32_t kLarge = 2;
  static constexpr uint32_t kOrigin = 3;

  // 1 thumbnail, 2 large, 3 origin; other values are kept as they came.
  uint32_t image_type = 0;
  std::string url;
  uint32_t width = 0;
  uint32_t height = 0;
  // The server's name of the format ("png", "jpeg", ...).
  std::string format;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_IMAGE_INFO_H_
