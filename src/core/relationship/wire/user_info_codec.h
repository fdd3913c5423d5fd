// UserInfoCodec: the bodies of the four profile commands:
//   "Profile.PortraitSet_PB"   1 own tiny ID; 2 repeated item
//   "Profile.PortraitGetAll_PB" 1 own tiny ID; 2 repeated {1 tiny ID,
//       2 standard sequence, 3 custom sequence}; answer: status (1001 code,
//       1002 text, else 1003 text); 1 repeated {1 tiny ID, 2 repeated item,
//       5 new standard sequence, 6 new custom sequence}; 2 repeated tiny IDs
//       to ask for again; 3 repeated invalid tiny IDs
//   "profile_change.subscribe" / "profile_change.unsubscribe" 1 own tiny ID;
//       2 repeated tiny ID; (unsubscribe) 3 1 for "all" when 2 is empty;
//       answer: 1 code, 2 text, 3 repeated {1 tiny ID, 2 code, 3 text}
//
// A codec object keeps the records that its last get-profiles request asked
// for (by tiny ID), so that the answer completes them: one object per
// request. Logic thread; owned by the request's task.
#ifndef NEROVA_CORE_RELATIONSHIP_WIRE_USER_INFO_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_WIRE_USER_INFO_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info_item.h"
#include "core/relationship/wire/profile_item_wire.h"

class UserInfoCodec {
 public:
  static constexpr char kSetCommand[] = "Profile.PortraitSet_PB";
  static constexpr char kGetCommand[] = "Profile.PortraitGetAll_PB";
  static constexpr char kSubscribeCommand[] = "profile_change.subscribe";
  static constexpr char kUnsubscribeCommand[] = "profile_change.unsubscribe";

  // (error code, error message) of one user of a subscription answer.
  using Failures = std::map<uint64_t, std::pair<uint64_t, std::string>>;

  UserInfoCodec();
  ~UserInfoCodec();

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetUserInfoRequest(
      uint64_t self_tiny_id, const std::vector<im::UserInfoItem>& items);
  // Also remembers each record under its tiny ID (a later one replaces an
  // earlier one) for DecodeGetUsersInfoResponse.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetUsersInfoRequest(
      uint64_t self_tiny_id, const std::vector<im::FriendInfo>& records);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSubscribeUserInfoRequest(
      uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeUnsubscribeUserInfoRequest(
      uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids);

  // 0 "SUCC", the answer's status, or 6001 "decode response data failed".
  static relationship_wire::Status DecodeSetUserInfoResponse(const im::basic::NQCopyOnWriteBuffer& body);
  // Each profile of the answer completes the record that was asked for
  // under its tiny ID (profiles of tiny IDs not asked for are skipped) and
  // is stamped with |now_ms|.
  relationship_wire::Status DecodeGetUsersInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t now_ms,
                                                       std::vector<im::FriendInfo>* updated,
                                                       std::vector<im::FriendInfo>* ask_again,
                                                       std::set<uint64_t>* invalid);
  // 0 "OK", field 1 and 2, or 6001 "decode response failed".
  static relationship_wire::Status DecodeSubscribeResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                           Failures* failures);

 private:
  std::map<uint64_t, im::FriendInfo> requested_;
};

#endif  // NEROVA_CORE_RELATIONSHIP_WIRE_USER_INFO_CODEC_H_
