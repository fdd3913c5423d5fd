// FriendNoticeDecoder: the system content of relationship notifications:
// the friendship change (sub-type 32, element 17) and the profile change of
// a user or a friend (sub-types 33 and 113, element 18; the caller makes
// the latter 24).
//
//   friendship change: 1 kind, 2 {1 friends added}, 3 {1 friends deleted},
//     4 {1 applications {1 tiny ID, 2 nick name, 3 source, 4 wording,
//     5 time}}, 5 {1 applications deleted}, 6 {1 blacklist added},
//     7 {1 blacklist deleted}, 9 {1 updates {1 tiny ID, 2 profile items}},
//     16 {1 {1 friend group added}}, 17 {1 {1 friend group deleted}}
//   profile item: 1 key, then 3 text, 2 number or (friendship updates
//     only) 4 text list
//   profile change: 1 must be 1, 2 tiny ID (not 0), 3 profile items
//
// User-ID lists are filled by the tiny-ID conversion, not here. Stateless;
// the calling thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_FRIEND_NOTICE_DECODER_H_
#define NEROVA_CORE_MESSAGE_WIRE_FRIEND_NOTICE_DECODER_H_

#include <cstdint>
#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/element/message_base_element.h"
#include "core/model/user/user_info_item.h"

class FriendNoticeDecoder {
 public:
  FriendNoticeDecoder() = delete;

  // Never null. An application whose tiny ID is |sender_tiny_id| comes in
  // (type 1), any other was sent out (type 2).
  static std::unique_ptr<im::MessageBaseElement> DecodeFriendshipChange(PbFieldReader* content,
                                                                        uint64_t sender_tiny_id);
  // Null unless field 1 is 1 and the tiny ID is not 0.
  static std::unique_ptr<im::MessageBaseElement> DecodeProfileChange(PbFieldReader* content);

  // One profile item stamped with |tiny_id|; a text list only when
  // |allow_list| (kind 0 when nothing is set).
  static im::UserInfoItem DecodeProfileItem(PbFieldReader* item, uint64_t tiny_id, bool allow_list);
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_FRIEND_NOTICE_DECODER_H_
