// im::OfflinePushToken: the device's push token as registered with the
// service. A plain value type; the text form shows the token only as its
// length.
#ifndef NEROVA_CORE_MODEL_OFFLINE_PUSH_OFFLINE_PUSH_TOKEN_H_
#define NEROVA_CORE_MODEL_OFFLINE_PUSH_OFFLINE_PUSH_TOKEN_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API OfflinePushToken {
 public:
  OfflinePushToken();
  OfflinePushToken(const OfflinePushToken&);
  OfflinePushToken(OfflinePushToken&&) noexcept;
  OfflinePushToken& operator=(const OfflinePushToken&);
  OfflinePushToken& operator=(OfflinePushToken&&) noexcept;
  virtual ~OfflinePushToken();

  // "business_id:%u|device_brand:%u|device_token size:%zu|token_type:%u".
  std::string ToString() const;

  uint32_t business_id = 0;
  // Token bytes.
  std::string device_token;
  // Push vendor code.
  uint32_t device_brand = 0;
  // Kind of token.
  uint32_t token_type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_OFFLINE_PUSH_OFFLINE_PUSH_TOKEN_H_
