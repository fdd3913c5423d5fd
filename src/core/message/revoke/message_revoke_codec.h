// MessageRevokeCodec: the bodies of the revoke commands and the revoke
// notify. Every body is written field by field in ascending field order.
//
//   "im_open_msg.msg_withdraw" request: 1 uint32 SDK app ID; 2 uint32
//     framework app ID; 3 {1 uint64 sender tiny ID, 2 uint64 receiver tiny
//     ID, 3 uint32 sequence, 4 uint32 random, 5 uint32 server time} (low
//     32 bits of the 64-bit key fields); 6 string reason.
//     Answer: 3 {1 uint32 code, 2 string error text}; without field 3 it is
//     success.
//   "group_open_svc.group_msg_recall" / "million_group_open_svc.
//     group_msg_recall" request: 1 string group ID (a topic's community ID);
//     2 uint32 sequence; 3 string topic ID (topics only); 4 string reason.
//     Answer: 1 head {1 code, 2 text}; 2 repeated {1 uint32 sequence,
//     2 uint32 result code}.
//   "group_open_svc.get_group_notify" request: 8 int32 1; 9 {1 repeated
//     {1 int32 1, 2 string group ID (community ID), 3 uint64 start time,
//     4 uint64 end time, 5 uint32 1000, 6 string topic ID}}.
//     Answer: 1 head; 4 {1 repeated {1 uint32 code, 3 string group ID,
//     4 string topic ID, 5 repeated {2 {2 repeated {1 uint32 sequence,
//     2 uint64 sender tiny ID, 3 uint32 client time, 4 uint64 random},
//     3 {1 uint64 tiny ID, 2 string user ID, 3 string reason}}}}}.
//   Revoke notify (sub type 95): 3 repeated C2C {1 uint64 sender tiny ID,
//     2 uint64 receiver tiny ID, 3 uint32 sequence, 4 uint64 random,
//     5 uint64 server time, 8 uint64 client time}; 4 repeated group
//     {1 string group ID, 2 uint32 sequence, 5 uint64 sender tiny ID,
//     6 uint64 client time, 7 uint64 random, 8 string topic ID, used as the
//     group ID when not empty}.
//
// A body that does not parse gives 6001 "decode pb failed". Stateless;
// used on the logic thread by MessageRevoke.
#ifndef NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_CODEC_H_
#define NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/group_revoke_record.h"
#include "core/engine/observer/message_revoker_info.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/message/message_key.h"

// A decoded answer: 0 and empty when it was good.
struct RevokeResult {
  int32_t code = 0;
  std::string message;
};

using RevokedMessageMap = std::map<im::MessageKey, MessageRevokerInfo>;

class MessageRevokeCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr int32_t kNotThisMessageCode = 8002;
  static constexpr uint32_t kTimeLimitCode = 10031;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeC2CRevokeRequest(uint32_t sdk_app_id,
                                                                               uint32_t qul_app_id,
                                                                               const im::MessageKey& key,
                                                                               const std::string& reason);
  static RevokeResult DecodeC2CRevokeResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGroupRevokeRequest(const im::MessageKey& key,
                                                                                 const std::string& reason);
  // The result of the key's sequence (see the answer rules in the .cc).
  static RevokeResult DecodeGroupRevokeResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t sequence);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetRevokeMessageListRequest(
      const std::vector<GroupRevokeRecord>& ranges);
  // Fills |revoked| with one entry per revoked group message.
  static RevokeResult DecodeGetRevokeMessageList(const im::basic::NQCopyOnWriteBuffer& body,
                                                 RevokedMessageMap* revoked);

  // Appends the keys, C2C first, then group, each in wire order;
  // is_message_sender is set when the sender is |self_tiny_id|.
  static RevokeResult DecodeRevokeNotify(const std::string& content, uint64_t self_tiny_id,
                                         std::vector<im::MessageKey>* keys);
};

#endif  // NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_CODEC_H_
