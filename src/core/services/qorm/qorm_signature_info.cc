/*
 * Builds the log text of an upload-signature answer: the file's values first, then one group for
 * each image in list order, with ImageTypeName turning type numbers into words.
 */
#include "core/services/qorm/qorm_signature_info.h"

#include "core/services/http/http_url.h"

const char* QormSignatureInfo::ImageTypeName(uint32_t type) {
  switch (type) {
    case QormImageInfo::kThumb:
      return "Thumb";
    case QormImageInfo::kLarge:
      return "Large";
    case QormImageInfo::kOrigin:
      return "Origin";
    default:
      // An empty string, not null, because ToString appends the result to a std::string, which
      // needs a valid C string.
      return "";
  }
}

std::string QormSignatureInfo::ToString() const {
  std::string text = "file_id:" + std::to_string(file_id) + ", already_exist:" + std::to_string(already_exist) +
                     ", recommend_ip:" + recommend_ip + ", upload_url:" + HttpUrl::ToLogText(upload_url) +
                     ", download_url:" + HttpUrl::ToLogText(download_url) + ", ";
  for (const QormImageInfo& image : images) {
    text += std::string("image_type:") + ImageTypeName(image.image_type) +
            ", image_url:" + HttpUrl::ToLogText(image.url) + ", width:" + std::to_string(image.width) +
            ", height:" + std::to_string(image.height) + ", image_format:" + image.format + ", ";
  }
  return text;
}
