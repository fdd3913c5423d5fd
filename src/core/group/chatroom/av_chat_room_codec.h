// AVChatRoomCodec: the request bodies and answer decoders of the member
// operations of audio/video chat rooms (recent members, online count,
// member-list pages, kicking or banning, marking). Encoders return the body;
// decoders return a dictionary with "error_code" and "error_message" and
// fill their outputs only on success. Stateless; any thread.
#ifndef NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_CODEC_H_
#define NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/group/group_member_info.h"

class AVChatRoomCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;
  using Buffer = im::basic::NQCopyOnWriteBuffer;

  // One member of a mark request.
  struct MarkItem {
    uint64_t tiny_id = 0;
    uint32_t mark_type = 0;
  };

  Body EncodeGetRecentMemberRequest(uint32_t app_id, const std::string& group_id,
                                    const std::string& recent_member_key, uint32_t page_start) const;
  Body EncodeGetOnlineMemberCountRequest(const std::string& group_id) const;
  // Field 6 carries |filter| only from 401 on.
  Body EncodeGetGroupMemberListRequest(const std::string& group_id, const std::string& long_polling_key,
                                       uint64_t next_sequence, uint32_t filter) const;
  Body EncodeBanGroupMembersRequest(const std::string& group_id, const std::vector<uint64_t>& tiny_ids,
                                    uint32_t duration, const std::string& message) const;
  Body EncodeMarkGroupMemberListRequest(bool enable, const std::string& long_polling_key, const std::string& group_id,
                                        const std::vector<MarkItem>& items) const;

  base::Value DecodeGetRecentMemberResponse(const Buffer& body, bool* last_page, uint32_t* next_page_start,
                                            uint32_t* interval, std::vector<im::GroupMemberInfo>* members) const;
  base::Value DecodeGetOnlineMemberCountResponse(const Buffer& body, uint32_t* count, uint32_t* second) const;
  base::Value DecodeGetGroupMemberListResponse(const Buffer& body, const std::string& group_id,
                                               std::vector<im::GroupMemberInfo>* members,
                                               uint64_t* next_sequence) const;
  void DecodeBanGroupMembersResponse(const Buffer& body, int32_t* code, std::string* message) const;
  void DecodeMarkGroupMemberListResponse(const Buffer& body, int32_t* code, std::string* message) const;
};

#endif  // NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_CODEC_H_
