// FriendGroupCodec: the bodies of the friend-group commands. Field 1 of
// every request is the login user's own tiny ID.
//   "Sns.GroupGet_PB"    2 0; 3 "Need_Friend_Type_Yes"; 4 repeated name.
//                        Answer 1 repeated {1 name, 3 repeated tiny ID}
//   "Sns.GroupAdd_PB"    2 name; 3 repeated tiny ID. Answer 1 repeated
//                        {1 tiny ID, 2 code, 3 text}
//   "Sns.GroupDelete_PB" 2 repeated name
//   "Sns.GroupUpdate_PB" 2 name; 3 new name (when not empty); 4 repeated
//                        {1 tiny ID, 2 "Update_Type_Add" or
//                        "Update_Type_Delete"}. Answer 1 repeated {1 tiny
//                        ID, 3 code, 4 text}
// Answers carry 1001 code and 1002 text. Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_GROUP_FRIEND_GROUP_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_GROUP_FRIEND_GROUP_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_group.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/relationship/wire/profile_item_wire.h"

class FriendGroupCodec {
 public:
  static constexpr char kGetCommand[] = "Sns.GroupGet_PB";
  static constexpr char kCreateCommand[] = "Sns.GroupAdd_PB";
  static constexpr char kDeleteCommand[] = "Sns.GroupDelete_PB";
  static constexpr char kUpdateCommand[] = "Sns.GroupUpdate_PB";

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetFriendGroupRequest(
      uint64_t self_tiny_id, const std::vector<std::string>& names);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeCreateFriendGroupRequest(
      uint64_t self_tiny_id, const std::string& name, const std::vector<uint64_t>& tiny_ids);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDeleteFriendGroupRequest(
      uint64_t self_tiny_id, const std::vector<std::string>& names);
  // A rename gives |new_name| and no member; a member change no new name.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeModifyFriendGroupRequest(
      uint64_t self_tiny_id, const std::string& name, const std::string& new_name,
      const std::vector<uint64_t>& tiny_ids, bool add);

  // Groups with their tiny IDs (no user IDs yet).
  static relationship_wire::Status DecodeGetFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                std::vector<im::FriendGroup>* groups);
  static relationship_wire::Status DecodeCreateFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                   std::vector<im::FriendOperationResult>* results);
  static relationship_wire::Status DecodeDeleteFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static relationship_wire::Status DecodeModifyFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                   std::vector<im::FriendOperationResult>* results);
};

#endif  // NEROVA_CORE_RELATIONSHIP_GROUP_FRIEND_GROUP_CODEC_H_
