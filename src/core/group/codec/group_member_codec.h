// GroupMemberCodec: the bodies that ask for group members (a page of the
// member list, chosen members' information, a change of one member's
// information, the online member count) and the decoders of their answers
// into im::GroupMemberInfo records. Decoders return "error_code" and
// "error_message" and write their outputs only on success; members are
// appended in wire order with the answer's group ID and the server time of
// the decoding as last_update_time.
//
// Stateless; owned by the member logic and its fetchers, used on the logic
// thread.
#ifndef NEROVA_CORE_GROUP_CODEC_GROUP_MEMBER_CODEC_H_
#define NEROVA_CORE_GROUP_CODEC_GROUP_MEMBER_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_member_info_modify_param.h"

class GroupMemberCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;

  // |filter|: 1 all, 2 owner, 3 administrators, 4 common members; 0 asks
  // without a role filter; other values are passed on as they are.
  Body EncodeGetGroupMembersRequest(const std::string& group_id, uint64_t next_sequence, uint32_t filter,
                                    const std::vector<std::string>& custom_keys) const;
  Body EncodeGetMemberInfoRequest(const std::string& group_id, const std::vector<uint64_t>& tiny_ids,
                                  const std::vector<std::string>& custom_keys) const;
  // The member's tiny ID must be filled in. A topic ID goes out with its
  // community's ID beside it.
  Body EncodeSetMemberInfoRequest(const im::GroupMemberInfoModifyParam& param) const;
  Body EncodeGetOnlineMemberCountRequest(const std::string& group_id) const;

  base::Value DecodeGetGroupMembersResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* group_id,
                                            uint64_t* next_sequence, std::vector<im::GroupMemberInfo>* members) const;
  base::Value DecodeGetMemberInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                          std::vector<im::GroupMemberInfo>* members) const;
  base::Value DecodeSetMemberInfoResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  base::Value DecodeGetOnlineMemberCountResponse(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* count) const;

  // Receive options 1, 2, 3 go out as 0, 1, 2; anything else (0 included)
  // as all ones.
  static uint32_t ReceiveOptionToServer(int32_t value);
};

#endif  // NEROVA_CORE_GROUP_CODEC_GROUP_MEMBER_CODEC_H_
