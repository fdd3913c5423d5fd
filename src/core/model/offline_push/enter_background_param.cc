/*
 * Defines the copies and moves of the background report and prints it with one combined unread
 * count.
 */
#include "core/model/offline_push/enter_background_param.h"

#include "core/model/internal/text_format.h"

namespace im {

EnterBackgroundParam::EnterBackgroundParam() = default;
EnterBackgroundParam::EnterBackgroundParam(const EnterBackgroundParam&) = default;
EnterBackgroundParam::EnterBackgroundParam(EnterBackgroundParam&&) noexcept = default;
EnterBackgroundParam& EnterBackgroundParam::operator=(const EnterBackgroundParam&) = default;
EnterBackgroundParam& EnterBackgroundParam::operator=(EnterBackgroundParam&&) noexcept = default;
EnterBackgroundParam::~EnterBackgroundParam() = default;

std::string EnterBackgroundParam::ToString() const {
  // The two counts are added only for this text and the fields stay separate: 3 and 2 print as
  // unread_message_count:5.
  return internal::Format("device_brand:%u|unread_message_count:%u", device_brand,
                          unread_message_count + other_unread_message_count);
}

}  // namespace im
