// UserStatusCodec: the bodies of the user-status commands
// ("im_open_status.get_user_status", "im_open_status.set_custom_status",
// "im_open_status.status_subscribe", "im_open_status.status_unsubscribe")
// and of the status-change notice. Decoders answer "uint32_code" and
// "bytes_err_msg": 6001 "decode response failed" for a body that does not
// parse; a missing result field 1 is a failure with 6001 and field 2's text;
// a non-zero field 1 is that failure; only 0 is success, "OK".
//
// Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_STATUS_USER_STATUS_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_STATUS_USER_STATUS_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/user/user_status.h"

class UserStatusCodec {
 public:
  static constexpr char kGetCommand[] = "im_open_status.get_user_status";
  static constexpr char kSetCustomCommand[] = "im_open_status.set_custom_status";
  static constexpr char kSubscribeCommand[] = "im_open_status.status_subscribe";
  static constexpr char kUnsubscribeCommand[] = "im_open_status.status_unsubscribe";

  // Tiny ID -> (error code, error text); the first item of a tiny ID wins.
  using FailureMap = std::map<uint64_t, std::pair<uint64_t, std::string>>;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetUserStatusRequest(
      uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetCustomStatusRequest(uint64_t self_tiny_id,
                                                                                      const std::string& text);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSubscribeUserStatusRequest(
      uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids);
  // No tiny IDs: field 3 is 1 (end every subscription).
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeUnsubscribeUserStatusRequest(
      uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids);

  static base::Value DecodeGetUserStatusResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                 std::vector<im::UserStatus>* statuses, FailureMap* failures);
  static base::Value DecodeSetCustomStatusResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static base::Value DecodeSubscribeUserStatusResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                       FailureMap* failures);
  static base::Value DecodeUnsubscribeUserStatusResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                         FailureMap* failures);
  // The notice's statuses (without user IDs).
  static base::Value DecodeUserStatusChangedNotify(const std::string& body, std::vector<im::UserStatus>* statuses);
};

#endif  // NEROVA_CORE_RELATIONSHIP_STATUS_USER_STATUS_CODEC_H_
