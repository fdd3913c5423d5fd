// im::MessageOfflinePushInfo: the offline push info of one message (what
// offline devices show when it arrives). A plain value type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_PUSH_MESSAGE_OFFLINE_PUSH_INFO_H_
#define NEROVA_CORE_MODEL_MESSAGE_PUSH_MESSAGE_OFFLINE_PUSH_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/message_push/android_offline_push_info.h"
#include "core/model/message_push/apns_offline_push_info.h"

namespace im {

class NEROVA_CORE_API MessageOfflinePushInfo {
 public:
  MessageOfflinePushInfo();
  MessageOfflinePushInfo(const MessageOfflinePushInfo&);
  MessageOfflinePushInfo(MessageOfflinePushInfo&&) noexcept;
  MessageOfflinePushInfo& operator=(const MessageOfflinePushInfo&);
  MessageOfflinePushInfo& operator=(MessageOfflinePushInfo&&) noexcept;
  virtual ~MessageOfflinePushInfo();

  // "title:%s|description:%s|extension:%s|sound_file_path:%s|push_flag:%s|
  // apns_config:<%s>|android_config:<%s>".
  std::string ToString() const;

  std::string title;
  std::string description;
  // Data handed to the app when the user opens the notification.
  std::string extension;
  std::string sound_file_path;
  // 0 default, 1 no push.
  int32_t push_flag = 0;
  APNSOfflinePushInfo apns_config;
  AndroidOfflinePushInfo android_config;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_PUSH_MESSAGE_OFFLINE_PUSH_INFO_H_
