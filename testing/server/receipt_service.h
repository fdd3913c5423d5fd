// ReceiptService: the test service's side of read receipts.
//
//   "im_open_msg.c2c_msg_read_receipt": the requesting user has read C2C
//     messages it received (2 repeated {1 sender tiny ID, 2 receiver tiny
//     ID, 3 sequence, 4 random, 5 server time, 6 client time}). Each named
//     message that is stored, was sent to the reader and asked for a
//     receipt is marked read by its receiver, and each sender gets one
//     receipt notify (C2C, sub type 101, content 2 repeated entries as
//     received) on every device. Answer: 1 {1 code, 2 text}.
//   "group_open_svc.group_msg_receipt": the requesting member has read the
//     group messages of 1 group ID, 2 repeated sequences. Each stored
//     message that asked for receipts and was sent by someone else counts
//     the reader once; its sender gets a group notify (sub type 23, system
//     notice 19 with 10 {1 group ID, 2 sender tiny ID, 3 sequence, 4 client
//     time, 5 random, 6 read count, 7 unread count}) on every device.
//   "group_open_svc.get_group_msg_receipt": the counts of the named
//     messages: 2 repeated {2 sequence, 3 read count, 4 unread count}.
//   "group_open_svc.get_group_msg_receipt_detail": one page of the
//     members who have read (filter 0) or not read (filter 1) one message
//     of the requesting sender: 3 or 4 repeated tiny IDs, 5 the cursor
//     of the next page (0 at the end), 6 finished. The cursor counts
//     members (1 the second one of the list).
//
// Readers are counted in the order they read; unread members are the
// group's other members (never the sender) in member order. Group commands
// from a non-member answer kNotMemberCode; a detail request of someone who
// did not send the message answers kNotSenderCode. SetFailure makes every
// command answer with that code.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_RECEIPT_SERVICE_H_
#define NEROVA_TESTING_SERVER_RECEIPT_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessagePushService;
class MessageService;
class TestService;

class ReceiptService {
 public:
  static constexpr char kC2CReceiptCommand[] = "im_open_msg.c2c_msg_read_receipt";
  static constexpr char kGroupReceiptCommand[] = "group_open_svc.group_msg_receipt";
  static constexpr char kGetGroupReceiptCommand[] = "group_open_svc.get_group_msg_receipt";
  static constexpr char kGetReadMembersCommand[] = "group_open_svc.get_group_msg_receipt_detail";
  static constexpr uint32_t kC2CReceiptNotifySubType = 101;
  static constexpr uint32_t kGroupNotifySubType = 23;
  static constexpr int32_t kGroupReadNoticeType = 19;
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotMemberCode = 10007;
  static constexpr uint32_t kNotSenderCode = 10004;

  ReceiptService(TestService* service, MessageService* messages, MessagePushService* pushes);
  ReceiptService(const ReceiptService&) = delete;
  ReceiptService& operator=(const ReceiptService&) = delete;
  ~ReceiptService();

  // 0 (the default) answers normally.
  void SetFailure(uint32_t code, const std::string& text);

  // |reader| reads the group message as a receipt request would (counted
  // once, the sender notified); false when the message is unknown, did not
  // ask for receipts or is the reader's own.
  bool MarkGroupRead(const std::string& group_id, uint64_t sequence, const std::string& reader);

  // Members who have read the group message, in the order they read it.
  std::vector<std::string> GroupReaders(const std::string& group_id, uint64_t sequence) const;
  // (read, unread) counts of the group message.
  std::pair<uint32_t, uint32_t> GroupCounts(const std::string& group_id, uint64_t sequence) const;
  // Whether |reader| has acknowledged reading the C2C message |key| (sender
  // and receiver tiny ID, sequence, random).
  bool C2CRead(const std::string& reader, const TestMessageKey& key) const;
  // Requests handled per command (counted after the handler ran), and the sequences of each group receipt
  // request in the order they came.
  size_t requests(const std::string& command) const;
  std::vector<std::vector<uint64_t>> group_receipt_batches() const;
  std::vector<std::vector<uint64_t>> c2c_receipt_batches() const;

  // The C2C notify that tells the sender of |messages| that |reader| read them.
  static TestMessage C2CReceiptNotify(const std::vector<TestMessage>& messages, uint64_t reader_tiny_id,
                                      const std::string& reader_user_id, uint32_t random);
  // The group notify that tells the sender of |message| its counts.
  static TestMessage GroupReceiptNotify(const TestMessage& message, uint32_t read, uint32_t unread,
                                        uint64_t reader_tiny_id, const std::string& reader_user_id, uint32_t random);

 private:
  void Register(const char* command, SsoAnswer (ReceiptService::*answer)(const SsoRequest&));
  std::string UserOf(const SsoRequest& request) const;
  bool Failing(SsoAnswer* answer) const;
  void Count(const std::string& command);
  std::pair<uint32_t, uint32_t> CountsLocked(const TestMessage& message) const;
  SsoAnswer OnC2CReceipt(const SsoRequest& request);
  SsoAnswer OnGroupReceipt(const SsoRequest& request);
  SsoAnswer OnGetGroupReceipt(const SsoRequest& request);
  SsoAnswer OnGetReadMembers(const SsoRequest& request);

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  std::atomic<uint32_t> random_{70000};

  mutable std::mutex mutex_;
  uint32_t failure_code_ = 0;                                                   // guarded by mutex_
  std::string failure_text_;                                                    // guarded by mutex_
  std::map<std::pair<std::string, uint64_t>, std::vector<std::string>> readers_;  // guarded by mutex_
  std::vector<std::pair<std::string, TestMessageKey>> c2c_read_;                // guarded by mutex_
  std::map<std::string, size_t> requests_;                                      // guarded by mutex_
  std::vector<std::vector<uint64_t>> group_batches_;                            // guarded by mutex_
  std::vector<std::vector<uint64_t>> c2c_batches_;                              // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_RECEIPT_SERVICE_H_
