// FriendShipCodec: the bodies of the four friendship commands. Field 1 of
// every request is the login user's own tiny ID.
//   "Sns.FriendAdd_PB"      2 {1 tiny ID, 2 remark, 3 group name, 4 add
//                           source word, 5 add wording}; 3 add type word
//   "Sns.FriendResponse_PB" 2 {1 tiny ID, 2 remark, 4 action word}
//   "Sns.FriendDelete_PB"   2 repeated tiny ID; 3 delete type word
//   "Sns.FriendCheck_PB"    2 repeated tiny ID; 3 check type word
// Answers: 1001 code, 1002 text; 1 repeated per-user result {1 tiny ID,
// 2 code, 3 text} (check: {1 tiny ID, 2 relation word, 3 code, 4 text}).
// Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_FRIENDSHIP_FRIEND_SHIP_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_FRIENDSHIP_FRIEND_SHIP_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/friend_request/friend_response.h"
#include "core/relationship/wire/profile_item_wire.h"

class FriendShipCodec {
 public:
  static constexpr char kAddCommand[] = "Sns.FriendAdd_PB";
  static constexpr char kResponseCommand[] = "Sns.FriendResponse_PB";
  static constexpr char kDeleteCommand[] = "Sns.FriendDelete_PB";
  static constexpr char kCheckCommand[] = "Sns.FriendCheck_PB";

  // The parameter's tiny ID is the friend's.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeAddFriendRequest(uint64_t self_tiny_id,
                                                                                const im::AddFriendParam& param);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeRespondFriendApplicationRequest(
      uint64_t self_tiny_id, const im::FriendResponse& response);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDeleteFriendsRequest(
      uint64_t self_tiny_id, int32_t type, const std::vector<uint64_t>& tiny_ids);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeCheckFriendsRequest(
      uint64_t self_tiny_id, int32_t type, const std::vector<uint64_t>& tiny_ids);

  // 0 "OK" with |result| (tiny ID, code, text of the first entry) filled;
  // 6001 "decode response failed"; or field 1001's code and field 1002.
  static relationship_wire::Status DecodeAddFriendResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                           im::FriendOperationResult* result);
  static relationship_wire::Status DecodeRespondFriendApplicationResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                          im::FriendOperationResult* result);
  static relationship_wire::Status DecodeDeleteFriendsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               std::vector<im::FriendOperationResult>* results);
  static relationship_wire::Status DecodeCheckFriendsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                              std::vector<im::FriendCheckResult>* results);

  // "AddSource_Type_Unknow" for an empty source; the source itself when it
  // already holds "AddSource_Type_"; else that prefix and the source.
  static std::string AddSourceWord(const std::string& source);
};

#endif  // NEROVA_CORE_RELATIONSHIP_FRIENDSHIP_FRIEND_SHIP_CODEC_H_
