// QormSignatureInfo: the answer to an upload-signature request: where to
// PUT the file, where it will be downloaded from, whether the server holds
// it already, the address to retry through, and the image versions. A
// plain value type.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_INFO_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/services/qorm/qorm_image_info.h"

struct QormSignatureInfo {
  uint32_t file_id = 0;
  // Non-zero when the server already stores the object.
  uint32_t already_exist = 0;
  std::string recommend_ip;
  std::string upload_url;
  std::string download_url;
  std::vector<QormImageInfo> images;

  // For logs: "file_id:..., already_exist:..., recommend_ip:...,
  // upload_url:..., download_url:..., " then per image "image_type:<name>,
  // image_url:..., width:..., height:..., image_format:..., ". The URLs
  // carry signatures in their queries, so only their scheme, host and path
  // are written, with the query's length.
  std::string ToString() const;
  // "Thumb", "Large", "Origin"; "" for any other type.
  static const char* ImageTypeName(uint32_t type);
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_INFO_H_
