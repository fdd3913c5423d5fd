// GroupApplicationCodec: the bodies of the group application commands and
// their answers ("group_open_svc." or "million_group_open_svc." +
// "get_pendency", "report_pendency", "handle_apply_join_group_request",
// "handle_invite_join_group_request", "handle_invite_join_permission_group").
//
//   list:   1 own tiny ID, 3 start sequence, 4 uint32 10
//   read:   1 own tiny ID, 2 time stamp in seconds
//   answer (join request, invitation to the invitee): 1 uint32 1;
//           2 {1 group ID, 2 from tiny ID, 3 1 agree / 0 refuse,
//              4 authentication, 5 uint64 0, 6 reason, 7 ""}
//   answer (invitation awaiting an administrator): 1 uint32 2;
//           3 {the same, 8 to tiny ID}
//   list answer: 1 result, 2 item..., 3 next start (0: last page),
//           4 server value, 5 unread count; an item: 1 group ID, 2 from,
//           3 to, 4 time, 5 type 0..2, 6 status 0..2, 7 result 1 agree /
//           0 refuse, 8 request text, 9 from text, 10 response text,
//           11 to text, 13 authentication
//
// Every answer carries 1 {1 code, 2 message} (none: success); a body that
// does not parse gives 6001 "decode response failed". Stateless; any
// thread.
#ifndef NEROVA_CORE_GROUP_APPLICATION_GROUP_APPLICATION_CODEC_H_
#define NEROVA_CORE_GROUP_APPLICATION_GROUP_APPLICATION_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/group_result/group_application.h"

class GroupApplicationCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;

  static constexpr uint32_t kPageSize = 10;

  Body EncodeGetApplicationListRequest(uint64_t self_tiny_id, uint64_t start_sequence) const;
  Body EncodeSetApplicationListReadRequest(uint64_t self_tiny_id, uint64_t timestamp) const;
  Body EncodeHandleGroupApplyRequest(const im::GroupApplication& application) const;
  Body EncodeHandleGroupInviteByInviteeRequest(const im::GroupApplication& application) const;
  Body EncodeHandleGroupInviteByAdminRequest(const im::GroupApplication& application) const;

  // On success appends the page's applications to |*applications|, sets
  // the numbers and |*finished| when this is the last page; a failure
  // leaves them all as they were. "error_code"/"error_message".
  base::Value DecodeGetApplicationListResponse(const im::basic::NQCopyOnWriteBuffer& body, bool* finished,
                                               uint64_t* next_sequence, uint64_t* server_value,
                                               uint64_t* unread_count,
                                               std::vector<im::GroupApplication>* applications) const;
  // The caller presets code 0 and an empty message.
  void DecodeSetApplicationListReadResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                            std::string* message) const;
  void DecodeHandleGroupApplyResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                      std::string* message) const;
  void DecodeHandleGroupInviteByInviteeResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                                std::string* message) const;
  void DecodeHandleGroupInviteByAdminResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                              std::string* message) const;
};

#endif  // NEROVA_CORE_GROUP_APPLICATION_GROUP_APPLICATION_CODEC_H_
