/*
 * Defines the copies and moves of a message's push info and writes it as text, taking the Apple
 * and Android parts from their own ToString methods.
 */
#include "core/model/message_push/message_offline_push_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

MessageOfflinePushInfo::MessageOfflinePushInfo() = default;
MessageOfflinePushInfo::MessageOfflinePushInfo(const MessageOfflinePushInfo&) = default;
MessageOfflinePushInfo::MessageOfflinePushInfo(MessageOfflinePushInfo&&) noexcept = default;
MessageOfflinePushInfo& MessageOfflinePushInfo::operator=(const MessageOfflinePushInfo&) = default;
MessageOfflinePushInfo& MessageOfflinePushInfo::operator=(MessageOfflinePushInfo&&) noexcept = default;
MessageOfflinePushInfo::~MessageOfflinePushInfo() = default;

std::string MessageOfflinePushInfo::ToString() const {
  // The angle brackets mark where each platform part begins and ends. They are needed because
  // those parts use "|" as well and repeat labels such as title and sound_file_path.
  return internal::Format(
      "title:%s|description:%s|extension:%s|sound_file_path:%s|push_flag:%s|apns_config:<%s>|"
      "android_config:<%s>",
      title.c_str(), description.c_str(), extension.c_str(), sound_file_path.c_str(),
      OfflinePushFlagToString(push_flag).c_str(), apns_config.ToString().c_str(),
      android_config.ToString().c_str());
}

}  // namespace im
