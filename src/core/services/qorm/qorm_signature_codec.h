// QormSignatureCodec: the bodies of the four object-storage signature
// commands ("im_qorm_msg.simple_sigv2", "im_qorm_msg.get_pre_sigv2",
// "im_qorm_msg.get_final_ipv2", "im_qorm_msg.get_imageinfov2"), written and
// read with the protocol-buffer field codec. No state: the sender makes one
// around each encode or decode; any thread.
//
// An empty response body is a message whose fields all hold their defaults
// (code 0 and nothing else), as protocol buffers encode it. A body that does
// not parse is logged and reported as 6001.
#ifndef NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_CODEC_H_
#define NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/services/qorm/qorm_image_info.h"
#include "core/services/qorm/qorm_signature_info.h"

class QormSignatureCodec {
 public:
  // What the upload-signature request carries.
  struct UploadRequest {
    uint32_t platform = 0;
    uint32_t app_id = 0;
    std::string user_id;
    std::string save_region;
    // 0 one-to-one, 1 group (written as 1 and 2).
    uint32_t group_flag = 0;
    // Written only when not empty.
    std::string domain_extension;
    uint32_t file_kind = 0;
    std::string file_name;
  };
  // What the download-signature request carries.
  struct DownloadRequest {
    uint32_t platform = 0;
    uint32_t app_id = 0;
    uint64_t server_time_seconds = 0;
    std::string user_id;
    std::string url;
    std::string domain_extension;
  };

  // The answer does not parse.
  static constexpr int32_t kErrorDecodeFailed = 6001;

  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeUploadSignatureRequest(const UploadRequest& request) const;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDownloadSignatureRequest(
      const DownloadRequest& request) const;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDownloadRecommendIPRequest(const std::string& domain) const;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeImageInfoRequest(const std::string& download_url) const;

  // Each gives false with *code 6001 and a message when the body does not
  // parse; else true with the body's code and message, and, when the code
  // is 0, the answer's value.
  bool DecodeUploadSignatureResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code, std::string* message,
                                     QormSignatureInfo* info) const;
  bool DecodeImageInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code, std::string* message,
                               std::vector<QormImageInfo>* images) const;
  bool DecodeDownloadRecommendIPResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                         std::string* message, std::string* ip) const;
  // A dictionary: "error_code" (int) and "error_message", and on success
  // (code 0, message "OK") "signed_url".
  base::Value DecodeDownloadSignatureResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
};

#endif  // NEROVA_CORE_SERVICES_QORM_QORM_SIGNATURE_CODEC_H_
