/*
 * Keeps the push token's copies and moves memberwise and builds its text form, which reports the
 * token by byte count so that its content stays out of the text.
 */
#include "core/model/offline_push/offline_push_token.h"

#include "core/model/internal/text_format.h"

namespace im {

OfflinePushToken::OfflinePushToken() = default;
OfflinePushToken::OfflinePushToken(const OfflinePushToken&) = default;
OfflinePushToken::OfflinePushToken(OfflinePushToken&&) noexcept = default;
OfflinePushToken& OfflinePushToken::operator=(const OfflinePushToken&) = default;
OfflinePushToken& OfflinePushToken::operator=(OfflinePushToken&&) noexcept = default;
OfflinePushToken::~OfflinePushToken() = default;

std::string OfflinePushToken::ToString() const {
  // size() is a size_t, hence %zu; a 64-byte token prints as device_token size:64, an empty one as
  // size:0.
  return internal::Format("business_id:%u|device_brand:%u|device_token size:%zu|token_type:%u",
                          business_id, device_brand, device_token.size(), token_type);
}

}  // namespace im
