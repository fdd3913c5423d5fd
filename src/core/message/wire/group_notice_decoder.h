// GroupNoticeDecoder: the system content of group notification messages:
// group tips (sub-types 20 and 56, element 9) and group system notices
// (sub-type 23, element 16), with the member profiles both carry:
//
//   member profile: 1 uint64 tiny ID, 2 role, 3 nick name, 4 face URL,
//                   5 name card, 6 profile custom fields {1 key, 3 number
//                   or 2 text}, 7 member custom fields {1 key, 2 value},
//                   8 user ID
//
// User IDs of operators and targets are not on the wire: the tiny-ID
// conversion after decoding fills them. Stateless; the calling thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_GROUP_NOTICE_DECODER_H_
#define NEROVA_CORE_MESSAGE_WIRE_GROUP_NOTICE_DECODER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/element/message_base_element.h"
#include "core/model/group/group_member_info.h"
#include "core/model/user/user_info.h"

class GroupNoticeDecoder {
 public:
  GroupNoticeDecoder() = delete;

  // Never null: a group tips element of |group_id| whose operator platform
  // is the text of |platform|.
  static std::unique_ptr<im::MessageBaseElement> DecodeGroupTips(PbFieldReader* content, const std::string& group_id,
                                                                 int32_t platform);
  // Never null: a group system notice of |group_id|.
  static std::unique_ptr<im::MessageBaseElement> DecodeGroupSystem(PbFieldReader* content,
                                                                   const std::string& group_id, int32_t platform);

  // One member profile into the user's profile and member record.
  static void DecodeMemberProfile(PbFieldReader* profile, im::UserInfo* user, im::GroupMemberInfo* member);
  // "Windows", "Android", "iOS", "Mac", "Simulator", "iPAD" or "Other".
  static std::string OperatorPlatformText(int32_t platform);
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_GROUP_NOTICE_DECODER_H_
