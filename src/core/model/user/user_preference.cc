/*
 * Defines the special members out of line; the defaults of a new object come from the member
 * initialisers in the class, not from here.
 */
#include "core/model/user/user_preference.h"

namespace im {

UserPreference::UserPreference() = default;
UserPreference::UserPreference(const UserPreference&) = default;
UserPreference::UserPreference(UserPreference&&) noexcept = default;
UserPreference& UserPreference::operator=(const UserPreference&) = default;
UserPreference& UserPreference::operator=(UserPreference&&) noexcept = default;
UserPreference::~UserPreference() = default;

}  // namespace im
