/*
 * Defines the special members and the log text of a user status, where the status code is printed
 * through its enum text helper.
 */
#include "core/model/user/user_status.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

UserStatus::UserStatus() = default;
UserStatus::UserStatus(const UserStatus&) = default;
UserStatus::UserStatus(UserStatus&&) noexcept = default;
UserStatus& UserStatus::operator=(const UserStatus&) = default;
UserStatus& UserStatus::operator=(UserStatus&&) noexcept = default;
UserStatus::~UserStatus() = default;

std::string UserStatus::ToString() const {
  // The tiny ID goes through internal::Ull to match %llu, because uint64_t is not the same type on
  // every platform.
  return internal::Format("user_id:%s|tiny_id:%llu|status_type:%s|status_time:%u|custom_status:%s",
                          user_id.c_str(), internal::Ull(tiny_id),
                          UserStatusTypeToString(status_type).c_str(), status_time,
                          custom_status.c_str());
}

}  // namespace im
