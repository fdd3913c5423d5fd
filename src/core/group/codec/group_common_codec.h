// GroupCommonCodec: the bodies of the group operations that change who
// belongs to a group (create, dismiss, join, quit, invite, remove, ban) and
// the decoders of their answers. Encoders return the body (null when
// nothing could be written); dictionary decoders return "error_code" and
// "error_message" and fill their out values only on success. Stateless;
// owned by GroupCommonLogic, used on the logic thread.
#ifndef NEROVA_CORE_GROUP_CODEC_GROUP_COMMON_CODEC_H_
#define NEROVA_CORE_GROUP_CODEC_GROUP_COMMON_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/group/codec/join_group_result.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_result/group_member_operation_result.h"

class GroupCommonCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;

  // |members| carry their tiny IDs.
  Body EncodeCreateGroupRequest(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members) const;
  Body EncodeDeleteGroupRequest(const std::string& group_id) const;
  Body EncodeJoinGroupRequest(const std::string& group_id, const std::string& message) const;
  Body EncodeQuitGroupRequest(const std::string& group_id) const;
  Body EncodeInviteGroupMemberRequest(const std::string& group_id, const std::vector<uint64_t>& tiny_ids,
                                      const std::string& text) const;
  Body EncodeKickGroupMemberRequest(const std::string& group_id, const std::vector<uint64_t>& tiny_ids,
                                    const std::string& reason) const;
  Body EncodeBanGroupMemberRequest(const std::string& group_id, const std::vector<uint64_t>& tiny_ids,
                                   uint32_t duration, const std::string& reason) const;

  // |failed_tiny_ids|: members the server did not add (zeros skipped).
  base::Value DecodeCreateGroupResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* group_id,
                                        std::string* long_polling_key, std::string* recent_member_key,
                                        std::vector<uint64_t>* failed_tiny_ids) const;
  base::Value DecodeDeleteGroupResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  // Never null.
  std::unique_ptr<JoinGroupResult> DecodeJoinGroupResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  base::Value DecodeQuitGroupResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  // Appends one result per item (tiny ID and result; server results 0..4
  // become 1..5, others 0); user IDs stay empty for the caller to fill.
  base::Value DecodeInviteGroupMemberResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* group_id,
                                              std::vector<im::GroupMemberOperationResult>* results) const;
  base::Value DecodeKickGroupMemberResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  base::Value DecodeBanGroupMemberResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
};

#endif  // NEROVA_CORE_GROUP_CODEC_GROUP_COMMON_CODEC_H_
