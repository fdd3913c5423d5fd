// im::AndroidOfflinePushInfo: the Android part of a message's offline push
// info, with the fields of the phone makers' push services. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_PUSH_ANDROID_OFFLINE_PUSH_INFO_H_
#define NEROVA_CORE_MODEL_MESSAGE_PUSH_ANDROID_OFFLINE_PUSH_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API AndroidOfflinePushInfo {
 public:
  AndroidOfflinePushInfo();
  AndroidOfflinePushInfo(const AndroidOfflinePushInfo&);
  AndroidOfflinePushInfo(AndroidOfflinePushInfo&&) noexcept;
  AndroidOfflinePushInfo& operator=(const AndroidOfflinePushInfo&);
  AndroidOfflinePushInfo& operator=(AndroidOfflinePushInfo&&) noexcept;
  virtual ~AndroidOfflinePushInfo();

  // "title:%s|description:%s|sound_file_path:%s|notify_mode:%u|oppo_channel_id:%s|
  // fcm_channel_id:%s|xiaomi_channel_id:%s|vivo_classification:%u|vivo_category:%s|
  // huawei_category:%s".
  std::string ToString() const;

  std::string title;
  std::string description;
  std::string sound_file_path;
  uint32_t notify_mode = 0;
  std::string oppo_channel_id;
  std::string fcm_channel_id;
  std::string xiaomi_channel_id;
  uint32_t vivo_classification = 1;
  std::string vivo_category;
  std::string huawei_category;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_PUSH_ANDROID_OFFLINE_PUSH_INFO_H_
