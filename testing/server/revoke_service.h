// RevokeService: the test service's side of message revoke. It answers:
//
//   "im_open_msg.msg_withdraw": the requesting user revokes a C2C message
//     it sent (field 3 names it by sender and receiver tiny ID, sequence,
//     random); the message is marked revoked in the store (a synchronising
//     client sees status revoked and the revoker) and a revoke notify (sub
//     type 95, the revoker in the message options) goes to the receiver's
//     devices and the sender's other devices. Answer: 3 {1 code, 2 text}.
//   "group_open_svc.group_msg_recall", "million_group_open_svc.
//     group_msg_recall": the same for a group message by sequence; the
//     notify goes to every member's devices but the requesting one. Answer:
//     1 head {1 code, 2 text}, 2 {1 sequence, 2 result code}.
//
// Only the message's sender may revoke it (kNotSenderCode), and only within
// the time limit after its server time (kTimeLimitCode); an unknown message
// is kNotFoundCode. A refused revoke changes nothing and pushes nothing.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_REVOKE_SERVICE_H_
#define NEROVA_TESTING_SERVER_REVOKE_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessagePushService;
class MessageService;
class TestService;

class RevokeService {
 public:
  static constexpr char kC2CRevokeCommand[] = "im_open_msg.msg_withdraw";
  static constexpr char kGroupRevokeCommand[] = "group_open_svc.group_msg_recall";
  static constexpr char kCommunityRevokeCommand[] = "million_group_open_svc.group_msg_recall";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotFoundCode = 20001;
  static constexpr uint32_t kNotSenderCode = 20004;
  static constexpr uint32_t kTimeLimitCode = 10031;
  static constexpr uint32_t kRevokeNotifySubType = 95;

  RevokeService(TestService* service, MessageService* messages, MessagePushService* pushes);
  RevokeService(const RevokeService&) = delete;
  RevokeService& operator=(const RevokeService&) = delete;
  ~RevokeService();

  // Seconds after a message's server time in which it may be revoked
  // (default 120).
  void SetTimeLimit(uint32_t seconds) { time_limit_ = seconds; }
  // The service's clock in seconds; 0 (the default) uses the real one.
  void SetNow(uint32_t seconds) { now_ = seconds; }
  size_t revokes() const { return revokes_; }

  // A revoke notify as the server writes it: C2C (content field 3) or group
  // (content field 4), naming |revoker| as the one who revoked |message|.
  static TestMessage RevokeNotify(const TestMessage& message, uint64_t revoker_tiny_id,
                                  const std::string& revoker_user_id, const std::string& reason, uint32_t time,
                                  uint32_t random);

 private:
  void Register(const char* command, SsoAnswer (RevokeService::*answer)(const SsoRequest&));
  std::string UserOf(const SsoRequest& request) const;
  SsoAnswer OnC2CRevoke(const SsoRequest& request);
  SsoAnswer OnGroupRevoke(const SsoRequest& request);
  uint32_t Now() const;

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  std::atomic<uint32_t> time_limit_{120};
  std::atomic<uint32_t> now_{0};
  std::atomic<uint32_t> random_{50000};
  std::atomic<size_t> revokes_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_REVOKE_SERVICE_H_
