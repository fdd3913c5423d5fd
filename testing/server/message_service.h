// MessageService: the test service's side of the message commands. It keeps
// a TestMessageStore and answers:
//
//   "im_open_msg.msg_send", "group_open_svc.group_msg_send",
//   "million_group_open_svc.group_msg_send": stores the sent message with
//     the service's time (and, for a group, the group's next sequence) and
//     answers the time (and sequence)
//   "im_open_msg.msg_sync": pages through the user's C2C messages,
//     kPageSize at a time; the cookie is the decimal position in the user's
//     store, and the last page carries flag 2
//   "im_open_msg.c2cramble": a page of the conversation with one peer
//   "group_open_svc.group_msg_get", "million_group_open_svc.group_msg_get":
//     a page of a group by sequence range, time range or sequence list
//
// The sender of a request is known by its D2 ticket (the service's user
// table). Requests that do not parse are answered with result code
// kBadRequestCode and "bad request".
//
//   nerova::testing::MessageService messages(&service);  // registers
//   messages.store().AddGroupMessage(...);
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed: destroy it
// after TestService::Stop, or while no message request is in flight.
#ifndef NEROVA_TESTING_SERVER_MESSAGE_SERVICE_H_
#define NEROVA_TESTING_SERVER_MESSAGE_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_message_store.h"

namespace nerova::testing {

class TestService;

class MessageService {
 public:
  static constexpr char kC2CSendCommand[] = "im_open_msg.msg_send";
  static constexpr char kGroupSendCommand[] = "group_open_svc.group_msg_send";
  static constexpr char kCommunitySendCommand[] = "million_group_open_svc.group_msg_send";
  static constexpr char kSyncCommand[] = "im_open_msg.msg_sync";
  static constexpr char kC2CCloudCommand[] = "im_open_msg.c2cramble";
  static constexpr char kGroupGetCommand[] = "group_open_svc.group_msg_get";
  static constexpr char kCommunityGetCommand[] = "million_group_open_svc.group_msg_get";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr size_t kPageSize = 20;

  explicit MessageService(TestService* service);
  MessageService(const MessageService&) = delete;
  MessageService& operator=(const MessageService&) = delete;
  ~MessageService();

  TestMessageStore& store() { return store_; }
  // The server time given to sent messages; 0 (the default) uses the clock.
  void SetServerTime(uint32_t seconds) { server_time_ = seconds; }

  // The answers, for the handlers and for tests that check them. |user_id|
  // is the requesting user.
  std::string AnswerSend(const std::string& user_id, const std::string& body, bool group);
  std::string AnswerSync(const std::string& user_id, const std::string& body) const;
  std::string AnswerC2CCloud(const std::string& user_id, const std::string& body) const;
  std::string AnswerGroupGet(const std::string& body) const;

 private:
  std::string UserOf(const SsoRequest& request) const;
  void Register(const char* command, std::string (MessageService::*answer)(const SsoRequest&));
  std::string OnSend(const SsoRequest& request);
  std::string OnGroupSend(const SsoRequest& request);
  std::string OnSync(const SsoRequest& request);
  std::string OnC2CCloud(const SsoRequest& request);
  std::string OnGroupGet(const SsoRequest& request);
  uint32_t Now() const;

  TestService* const service_;
  TestMessageStore store_;
  std::atomic<uint32_t> server_time_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MESSAGE_SERVICE_H_
