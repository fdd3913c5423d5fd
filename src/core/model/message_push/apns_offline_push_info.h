// im::APNSOfflinePushInfo: the Apple part of a message's offline push info.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_PUSH_APNS_OFFLINE_PUSH_INFO_H_
#define NEROVA_CORE_MODEL_MESSAGE_PUSH_APNS_OFFLINE_PUSH_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API APNSOfflinePushInfo {
 public:
  APNSOfflinePushInfo();
  APNSOfflinePushInfo(const APNSOfflinePushInfo&);
  APNSOfflinePushInfo(APNSOfflinePushInfo&&) noexcept;
  APNSOfflinePushInfo& operator=(const APNSOfflinePushInfo&);
  APNSOfflinePushInfo& operator=(APNSOfflinePushInfo&&) noexcept;
  virtual ~APNSOfflinePushInfo();

  // "title:%s|description:%s|sound_file_path:%s|badge_mode:%s".
  std::string ToString() const;

  std::string title;
  std::string description;
  std::string sound_file_path;
  // 0 default, 1 ignore (the badge is not raised).
  int32_t badge_mode = 0;
  // Kind of Apple push, passed through from the interfaces.
  int32_t push_type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_PUSH_APNS_OFFLINE_PUSH_INFO_H_
