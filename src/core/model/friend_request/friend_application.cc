/*
 * Prints one friend application in a single line and defines the special members of the type.
 */
#include "core/model/friend_request/friend_application.h"

#include "core/model/internal/text_format.h"

namespace im {

FriendApplication::FriendApplication() = default;
FriendApplication::FriendApplication(const FriendApplication&) = default;
FriendApplication::FriendApplication(FriendApplication&&) noexcept = default;
FriendApplication& FriendApplication::operator=(const FriendApplication&) = default;
FriendApplication& FriendApplication::operator=(FriendApplication&&) noexcept = default;
FriendApplication::~FriendApplication() = default;

// tiny_id and type are not printed, so a received and a sent application with the same other
// fields give the same text.
std::string FriendApplication::ToString() const {
  return internal::Format("user_id:%s|nick_name:%s|face_url:%s|add_time:%llu|add_source:%s|add_wording:%s",
                          user_id.c_str(), nick_name.c_str(), face_url.c_str(), internal::Ull(add_time),
                          add_source.c_str(), add_wording.c_str());
}

}  // namespace im
