/*
 * Defines the copies and moves of the Apple push settings and writes them as text for
 * MessageOfflinePushInfo::ToString to embed.
 */
#include "core/model/message_push/apns_offline_push_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

APNSOfflinePushInfo::APNSOfflinePushInfo() = default;
APNSOfflinePushInfo::APNSOfflinePushInfo(const APNSOfflinePushInfo&) = default;
APNSOfflinePushInfo::APNSOfflinePushInfo(APNSOfflinePushInfo&&) noexcept = default;
APNSOfflinePushInfo& APNSOfflinePushInfo::operator=(const APNSOfflinePushInfo&) = default;
APNSOfflinePushInfo& APNSOfflinePushInfo::operator=(APNSOfflinePushInfo&&) noexcept = default;
APNSOfflinePushInfo::~APNSOfflinePushInfo() = default;

std::string APNSOfflinePushInfo::ToString() const {
  // push_type is not part of the text. The string made for badge_mode is a temporary that lives
  // until the whole call ends, so its c_str() stays valid while Format reads it.
  return internal::Format("title:%s|description:%s|sound_file_path:%s|badge_mode:%s", title.c_str(),
                          description.c_str(), sound_file_path.c_str(), IgnoreFlagToString(badge_mode).c_str());
}

}  // namespace im
