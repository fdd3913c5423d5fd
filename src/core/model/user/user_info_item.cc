/*
 * Prints a tagged value. The value_type field decides which of the three value members is read;
 * the others are ignored even when they are filled.
 */
#include "core/model/user/user_info_item.h"

#include "core/model/internal/text_format.h"

namespace im {

UserInfoItem::UserInfoItem() = default;
UserInfoItem::UserInfoItem(const UserInfoItem&) = default;
UserInfoItem::UserInfoItem(UserInfoItem&&) noexcept = default;
UserInfoItem& UserInfoItem::operator=(const UserInfoItem&) = default;
UserInfoItem& UserInfoItem::operator=(UserInfoItem&&) noexcept = default;
UserInfoItem::~UserInfoItem() = default;

std::string UserInfoItem::ToString() const {
  std::string value;
  switch (value_type) {
    case kValueTypeNumber:
      value = std::to_string(number_value);
      break;
    case kValueTypeString:
      value = string_value;
      break;
    case kValueTypeStringList:
      value = internal::EachFollowedBy(string_list_value, " ",
                                       [](const std::string& s) { return s; });
      break;
    default:
      // The value stays empty, so a default-constructed item with its tag set to
      // "Tag_Profile_IM_Nick" prints as "Tag_Profile_IM_Nick:".
      break;
  }
  return internal::Format("%s:%s", tag.c_str(), value.c_str());
}

}  // namespace im
