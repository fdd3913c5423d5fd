/*
 * Defines the copies and moves of the Android push settings and writes their ten fields as one
 * line of text, which MessageOfflinePushInfo::ToString embeds in its own.
 */
#include "core/model/message_push/android_offline_push_info.h"

#include "core/model/internal/text_format.h"

namespace im {

AndroidOfflinePushInfo::AndroidOfflinePushInfo() = default;
AndroidOfflinePushInfo::AndroidOfflinePushInfo(const AndroidOfflinePushInfo&) = default;
AndroidOfflinePushInfo::AndroidOfflinePushInfo(AndroidOfflinePushInfo&&) noexcept = default;
AndroidOfflinePushInfo& AndroidOfflinePushInfo::operator=(const AndroidOfflinePushInfo&) = default;
AndroidOfflinePushInfo& AndroidOfflinePushInfo::operator=(AndroidOfflinePushInfo&&) noexcept = default;
AndroidOfflinePushInfo::~AndroidOfflinePushInfo() = default;

std::string AndroidOfflinePushInfo::ToString() const {
  // Values are matched to labels by position, so a new field needs its label and its argument at
  // the same place in both lists. An empty string still prints its label, as in
  // "fcm_channel_id:|".
  return internal::Format(
      "title:%s|description:%s|sound_file_path:%s|notify_mode:%u|oppo_channel_id:%s|fcm_channel_id:%s|"
      "xiaomi_channel_id:%s|vivo_classification:%u|vivo_category:%s|huawei_category:%s",
      title.c_str(), description.c_str(), sound_file_path.c_str(), notify_mode, oppo_channel_id.c_str(),
      fcm_channel_id.c_str(), xiaomi_channel_id.c_str(), vivo_classification, vivo_category.c_str(),
      huawei_category.c_str());
}

}  // namespace im
