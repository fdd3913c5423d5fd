/*
 * Prints the answer to a friend application, with the response type as text, and defines the
 * special members.
 */
#include "core/model/friend_request/friend_response.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

FriendResponse::FriendResponse() = default;
FriendResponse::FriendResponse(const FriendResponse&) = default;
FriendResponse::FriendResponse(FriendResponse&&) noexcept = default;
FriendResponse& FriendResponse::operator=(const FriendResponse&) = default;
FriendResponse& FriendResponse::operator=(FriendResponse&&) noexcept = default;
FriendResponse::~FriendResponse() = default;

// Neither remark nor tiny_id is printed, so the text does not show a remark that was set.
std::string FriendResponse::ToString() const {
  return internal::Format("user_id:%s|response_type:%s", user_id.c_str(),
                          FriendResponseTypeToString(response_type).c_str());
}

}  // namespace im
