/*
 * Prints a request to add a friend, with the add type shown as text, and defines the special
 * members.
 */
#include "core/model/friend_request/add_friend_param.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

AddFriendParam::AddFriendParam() = default;
AddFriendParam::AddFriendParam(const AddFriendParam&) = default;
AddFriendParam::AddFriendParam(AddFriendParam&&) noexcept = default;
AddFriendParam& AddFriendParam::operator=(const AddFriendParam&) = default;
AddFriendParam& AddFriendParam::operator=(AddFriendParam&&) noexcept = default;
AddFriendParam::~AddFriendParam() = default;

// tiny_id is not part of the text. The add type goes through FriendTypeToString, which is why the
// format has %s for an integer field.
std::string AddFriendParam::ToString() const {
  return internal::Format("user_id:%s|remark:%s|group_name:%s|add_wording:%s|add_source:%s|add_type:%s",
                          user_id.c_str(), remark.c_str(), group_name.c_str(), add_wording.c_str(),
                          add_source.c_str(), FriendTypeToString(add_type).c_str());
}

}  // namespace im
