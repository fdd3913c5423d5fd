// Object-storage signature answers of arbitrary bytes: the first byte picks
// the answer (upload signature, download signature, recommended IP, image
// info), the rest is the body. Every decode must end with a code; a decoded
// success only carries what the body held, and the log text of an upload
// answer is always made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/services/qorm/qorm_signature_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const im::basic::NQCopyOnWriteBuffer body(data + 1, size - 1);
  QormSignatureCodec codec;
  int32_t code = 0;
  std::string message;
  switch (data[0] % 4) {
    case 0: {
      QormSignatureInfo info;
      bool decoded = codec.DecodeUploadSignatureResponse(body, &code, &message, &info);
      if (!decoded && code != QormSignatureCodec::kErrorDecodeFailed) std::abort();
      if (code != 0 && (!info.upload_url.empty() || !info.images.empty())) std::abort();
      // Each image takes at least two bytes of the body.
      if (info.images.size() > size) std::abort();
      (void)info.ToString();
      break;
    }
    case 1: {
      base::Value answer = codec.DecodeDownloadSignatureResponse(body);
      if (!answer.FindIntKey("error_code") || !answer.FindStringKey("error_message")) std::abort();
      if (*answer.FindIntKey("error_code") != 0 && answer.FindStringKey("signed_url")) std::abort();
      break;
    }
    case 2: {
      std::string ip;
      bool decoded = codec.DecodeDownloadRecommendIPResponse(body, &code, &message, &ip);
      if (!decoded && code != QormSignatureCodec::kErrorDecodeFailed) std::abort();
      if (code != 0 && !ip.empty()) std::abort();
      break;
    }
    default: {
      std::vector<QormImageInfo> images;
      bool decoded = codec.DecodeImageInfoResponse(body, &code, &message, &images);
      if (!decoded && code != QormSignatureCodec::kErrorDecodeFailed) std::abort();
      if (images.size() > size) std::abort();
      break;
    }
  }
  return 0;
}
