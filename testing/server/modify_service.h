// ModifyService: the test service's side of message modification. It
// answers "im_open_msg.modify_msg" (1 C2C locator {1 sender tiny ID,
// 2 receiver tiny ID, 3 server time, 4 sequence, 5 random} or 2 group
// locator {1 group ID, 2 topic ID, 3 sequence}; 3 the new body):
//
//   - only the message's sender may change it (kNotSenderCode), an unknown
//     message is kNotFoundCode: both answer without a message;
//   - the body's version (body field 5) must be the one stored: a request
//     made from an older version is a conflict (kConflictCode) answered
//     with the message as stored;
//   - otherwise the stored body becomes the new one with the next version,
//     marked modified, the answer carries it, and a modify notify (sub type
//     100) goes to the peer's devices and the sender's other devices (C2C)
//     or to every member's devices but the requesting one (group).
//
// Answer: 1 code, 2 text, 3 the message (whole-message form).
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handler when destroyed.
#ifndef NEROVA_TESTING_SERVER_MODIFY_SERVICE_H_
#define NEROVA_TESTING_SERVER_MODIFY_SERVICE_H_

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

class ModifyService {
 public:
  static constexpr char kModifyCommand[] = "im_open_msg.modify_msg";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotFoundCode = 20001;
  static constexpr uint32_t kNotSenderCode = 20004;
  static constexpr uint32_t kConflictCode = 20009;
  static constexpr uint32_t kModifyNotifySubType = 100;

  ModifyService(TestService* service, MessageService* messages, MessagePushService* pushes);
  ModifyService(const ModifyService&) = delete;
  ModifyService& operator=(const ModifyService&) = delete;
  ~ModifyService();

  size_t modifies() const { return modifies_; }

  // A modify notify as the server writes it, naming |message| (C2C
  // locator, content field 3, or group locator, field 4), carrying it whole
  // as the modified message (field 1; left out without |with_message|) and
  // |risk_type| (field 5); |modifier_tiny_id| is the notify's sender.
  static TestMessage ModifyNotify(const TestMessage& message, uint64_t modifier_tiny_id, uint32_t time,
                                  uint32_t random, uint32_t risk_type = 0, bool with_message = true);
  // The version a body carries (field 5), and |body| with another one.
  static uint64_t BodyVersion(const std::string& body);
  static std::string WithVersion(const std::string& body, uint64_t version);

 private:
  SsoAnswer OnModify(const SsoRequest& request);

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  std::atomic<uint32_t> random_{70000};
  std::atomic<size_t> modifies_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MODIFY_SERVICE_H_
