// FriendInfoCodec: the bodies of the friend-information commands.
//   "Sns.FriendGetSpecified_PB" request: 1 own tiny ID; 2 repeated tiny ID.
//     answer: 1001 code, 1002 text; 1 repeated {1 tiny ID, 2 result code,
//     3 result text, 4 relation text, 7 repeated item}
//   "Sns.FriendUpdate_PB" request: 1 own tiny ID; 2 {1 friend's tiny ID,
//     2 repeated item}. answer: 1001 code, 1002 text; 1 repeated {1 tiny ID,
//     2 code, 3 text}, only the first read.
// Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_WIRE_FRIEND_INFO_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_WIRE_FRIEND_INFO_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/user/user_info_item.h"
#include "core/relationship/wire/profile_item_wire.h"

class FriendInfoCodec {
 public:
  static constexpr char kGetFriendsInfoCommand[] = "Sns.FriendGetSpecified_PB";
  static constexpr char kSetFriendInfoCommand[] = "Sns.FriendUpdate_PB";

  // Tiny ID -> the record asked for (user ID and tiny ID).
  using Batch = std::map<uint64_t, im::FriendInfo>;

  // Empties |batch| and fills it from |records| (the first record of a
  // tiny ID asked twice stays).
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetFriendsInfoRequest(
      uint64_t self_tiny_id, const std::vector<im::FriendInfo>& records, Batch* batch);
  // Results of tiny IDs that are not in |batch| are skipped; each result is
  // stamped with |now_ms|.
  static relationship_wire::Status DecodeGetFriendsInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                const Batch& batch, uint64_t now_ms,
                                                                std::vector<im::FriendInfoGetResult>* results);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetFriendInfoRequest(
      uint64_t self_tiny_id, uint64_t friend_tiny_id, const std::vector<im::UserInfoItem>& items);
  // The first entry's code and text, its tiny ID in |tiny_id|; no entry:
  // 7012 "unknown server error".
  static relationship_wire::Status DecodeSetFriendInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               uint64_t* tiny_id);

  // "CheckResult_Type_AWithB" 1, "CheckResult_Type_BWithA" 2,
  // "CheckResult_Type_BothWay" 3, anything else 0.
  static uint32_t RelationOf(const std::string& text);
};

#endif  // NEROVA_CORE_RELATIONSHIP_WIRE_FRIEND_INFO_CODEC_H_
