// MessageService: the test service's side of the message commands. It keeps
// a TestMessageStore and answers:
//
//   "im_open_msg.msg_send", "group_open_svc.group_msg_send",
//   "million_group_open_svc.group_msg_send": stores the sent message with
//     the service's time (and, for a group, the group's next sequence) and
//     answers the time (and sequence)
//     (a C2C receiver the user table does not hold is refused with
//     kReceiverNotFoundCode; a group the group table does not hold with
//     kGroupNotFoundCode, a sender who is not a member with kNotMemberCode,
//     and the targeted tiny IDs that are not members are listed as
//     rejected); a send repeated by its sender (a C2C send with the same
//     sequence and random, a group send with the same random and client
//     time) is not stored again and gets the first answer, rejected members
//     included; while a send failure is set, every send gets it and
//     nothing is stored
//   "im_open_msg.msg_remove": takes the listed messages out of the
//     requesting user's synchronisation (TestMessageStore::RemoveFromSync)
//     and answers success; a body that does not parse is refused
//   "im_long_msg.save_relay_pb_msg": keeps the relay buffer of a merged
//     message and answers its keys; "im_long_msg.get_relay_pb_msg" answers
//     the buffer kept under a key (an unknown key is refused)
//   "im_open_msg.msg_sync": pages through the user's C2C messages,
//     kPageSize at a time (SetSyncPageSize); the cookie is the decimal position in the user's
//     store, and the last page carries flag 2 (SetSyncMessagesPerPeer
//     leaves older messages of a page counted but not listed); each peer
//     carries its unread count and read time from the whole conversation
//     (TestMessageStore::C2CUnreadByPeer), and a full synchronisation's last
//     page also lists the peers with unread messages and none in the pages
//   "im_open_msg.c2cramble": a page of the conversation with one peer
//   "group_open_svc.group_msg_get", "million_group_open_svc.group_msg_get":
//     a page of a group by sequence range, time range or sequence list (a
//     known group refuses a user who is not a member with kNotMemberCode);
//     while a fetch failure is set, every fetch is refused with it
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
#include <map>
#include <mutex>
#include <functional>
#include <string>
#include <utility>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_group_table.h"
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
  static constexpr char kRelayUploadCommand[] = "im_long_msg.save_relay_pb_msg";
  static constexpr char kRemoveCommand[] = "im_open_msg.msg_remove";
  static constexpr char kRelayDownloadCommand[] = "im_long_msg.get_relay_pb_msg";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotMemberCode = 10007;
  // The group-not-found code of the group operations (GroupService).
  static constexpr uint32_t kGroupNotFoundCode = 10015;
  // A C2C send to a tiny ID no user has.
  static constexpr uint32_t kReceiverNotFoundCode = 20003;
  static constexpr size_t kPageSize = 20;

  explicit MessageService(TestService* service);
  MessageService(const MessageService&) = delete;
  MessageService& operator=(const MessageService&) = delete;
  ~MessageService();

  TestMessageStore& store() { return store_; }
  TestGroupTable& groups() { return groups_; }
  // Every send answers (|code|, |text|) until a code of 0 clears it.
  void SetSendFailure(uint32_t code, const std::string& text);
  // Every group fetch answers (|code|, |text|) in its result until a code
  // of 0 clears it.
  void SetGroupGetFailure(uint32_t code, const std::string& text);
  // The relay buffer kept under |key|; empty when there is none.
  std::string RelayBuffer(const std::string& key) const;
  // Keeps |buffer| under |key|, as an earlier upload would have.
  void KeepRelayBuffer(const std::string& key, const std::string& buffer);
  size_t relay_count() const;
  // Called on the service's thread with each message a client's send
  // delivered: stored (C2C: receiver named; group: its sequence set), or
  // online-only (not stored: only pushed to who is online). Set it before
  // clients send.
  void SetStoredListener(std::function<void(const TestMessage&)> listener) { stored_listener_ = std::move(listener); }
  // msg_sync pages list at most |count| messages of each peer, the newest;
  // the older ones of the page are only counted (abstract count), for the
  // client to fetch by c2cramble. 0 (the default) lists them all.
  void SetSyncMessagesPerPeer(size_t count) { sync_messages_per_peer_ = count; }
  // msg_sync pages list up to |count| messages (0 restores kPageSize).
  void SetSyncPageSize(size_t count) { sync_page_size_ = count == 0 ? kPageSize : count; }
  // Fault: the next |count| sends are handled (stored, delivered) but get
  // no answer, as if the answer were lost on the way back.
  void DropSendAnswers(size_t count) { drop_send_answers_ = count; }
  // Per sender: sends stored, and sends answered with an earlier send's
  // result (a retry of a send the service already holds).
  struct SendCounts {
    size_t stored = 0;
    size_t retried = 0;
  };
  SendCounts SendCountsOf(const std::string& user_id) const;
  // The server time given to sent messages; 0 (the default) uses the clock.
  void SetServerTime(uint32_t seconds) { server_time_ = seconds; }

  // The answers, for the handlers and for tests that check them. |user_id|
  // is the requesting user.
  std::string AnswerSend(const std::string& user_id, const std::string& body, bool group);
  std::string AnswerSync(const std::string& user_id, const std::string& body) const;
  std::string AnswerC2CCloud(const std::string& user_id, const std::string& body) const;
  std::string AnswerGroupGet(const std::string& body) const;
  std::string AnswerRemove(const std::string& user_id, const std::string& body);
  // "im_open_msg.msg_remove" requests received, and the messages they took
  // out of a synchronisation.
  size_t remove_requests() const { return remove_requests_; }

 private:
  std::string UserOf(const SsoRequest& request) const;
  void Register(const char* command, std::string (MessageService::*answer)(const SsoRequest&));
  std::string OnSend(const SsoRequest& request);
  std::string OnGroupSend(const SsoRequest& request);
  std::string OnSync(const SsoRequest& request);
  std::string OnRelayUpload(const SsoRequest& request);
  std::string OnRelayDownload(const SsoRequest& request);
  std::string OnC2CCloud(const SsoRequest& request);
  std::string OnGroupGet(const SsoRequest& request);
  std::string OnRemove(const SsoRequest& request);
  uint32_t Now() const;

  TestService* const service_;
  TestMessageStore store_;
  TestGroupTable groups_;
  mutable std::mutex mutex_;
  uint32_t failure_code_ = 0;               // guarded by mutex_
  std::string failure_text_;                // guarded by mutex_
  uint32_t group_get_failure_code_ = 0;     // guarded by mutex_
  std::string group_get_failure_text_;      // guarded by mutex_
  std::map<std::string, std::string> relay_buffers_;  // guarded by mutex_
  std::atomic<uint32_t> server_time_{0};
  std::atomic<size_t> sync_messages_per_peer_{0};
  std::atomic<size_t> sync_page_size_{kPageSize};
  std::atomic<size_t> remove_requests_{0};
  std::atomic<size_t> drop_send_answers_{0};
  std::map<std::string, SendCounts> send_counts_;  // guarded by mutex_
  // The answer each stored group send got, by group and sequence, for its
  // retries.
  std::map<std::pair<std::string, uint64_t>, std::string> group_send_answers_;  // guarded by mutex_
  std::function<void(const TestMessage&)> stored_listener_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MESSAGE_SERVICE_H_
