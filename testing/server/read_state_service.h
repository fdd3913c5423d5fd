// ReadStateService: the test service's side of read positions and of the
// conversation data kept per conversation on the server. It answers:
//
//   "im_open_msg.msg_report": the user has read a C2C conversation up to a
//     time; the user's other devices get a read notify (sub type 92) and,
//     when the report asks for receipts, the peer gets a receipt notify
//     (sub type 93).
//   "group_open_svc.group_msg_report", "million_group_open_svc.group_msg_report":
//     the user has read a group up to a sequence (kept in the user's
//     conversation list, RecentContactService); the other devices get a
//     read notify.
//   "im_open_msg.read_all_msg": every listed group is read up to its
//     sequence and, when asked, every C2C conversation up to now; one
//     result per group (RefuseGroup makes one fail); the other devices get
//     a clear-unread notify (sub type 99).
//   "im_open_msg.msg_remove": removes notify messages (kept for checks);
//     SetRemoveFailure answers every removal with a transport error.
//   "Recentcontact.GetContactGroup_PB": the marks, custom data and
//     conversation groups of the user's list changed after the request's
//     time stamp, page by page by index; the last page carries field 2 = 1
//     and the new time stamp.
//
// Every request body is kept (requests()). Handlers run on the service's
// thread; every public method may be called from any thread. Unregisters
// its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_READ_STATE_SERVICE_H_
#define NEROVA_TESTING_SERVER_READ_STATE_SERVICE_H_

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
class RecentContactService;
class TestService;

class ReadStateService {
 public:
  static constexpr char kC2CReportCommand[] = "im_open_msg.msg_report";
  static constexpr char kGroupReportCommand[] = "group_open_svc.group_msg_report";
  static constexpr char kCommunityReportCommand[] = "million_group_open_svc.group_msg_report";
  static constexpr char kReadAllCommand[] = "im_open_msg.read_all_msg";
  static constexpr char kRemoveCommand[] = "im_open_msg.msg_remove";
  static constexpr char kMarkListCommand[] = "Recentcontact.GetContactGroup_PB";

  ReadStateService(TestService* service, RecentContactService* contacts, MessagePushService* pushes);
  ReadStateService(const ReadStateService&) = delete;
  ReadStateService& operator=(const ReadStateService&) = delete;
  ~ReadStateService();

  // The time up to which |user_id| has read |peer| (0: never reported).
  uint32_t C2CReadTime(const std::string& user_id, const std::string& peer) const;
  // read_all_msg answers |code| for this group and leaves it unread.
  void RefuseGroup(const std::string& group_id, uint32_t code);
  // Every msg_remove gets this transport error (0 clears it).
  void SetRemoveFailure(int32_t code);
  void SetMarkListPageSize(size_t page_size);
  std::vector<std::string> requests(const std::string& command) const;

  // Notify messages as the server writes them, for tests that push them.
  static TestMessage ClearUnreadNotify(uint64_t receiver_tiny_id, bool clear_c2c,
                                       const std::map<std::string, uint64_t>& groups, uint32_t time);
  static TestMessage GroupMentionNotify(const std::string& group_id, uint64_t receiver_tiny_id,
                                        uint64_t from_tiny_id, uint32_t at_sequence,
                                        const std::vector<uint32_t>& at_types, uint32_t time, uint32_t random);
  // A read notify (sub type 92) of positions read on another device.
  static TestMessage ReadNotify(uint64_t receiver_tiny_id, const std::map<uint64_t, uint32_t>& c2c_read_times,
                                const std::map<std::string, uint64_t>& group_read_sequences, uint32_t time,
                                uint32_t random);
  static TestMessage ReceiptNotify(uint64_t receiver_tiny_id, uint64_t reader_tiny_id, uint32_t receipt_time,
                                   uint32_t random);

 private:
  void Register(const char* command, SsoAnswer (ReadStateService::*answer)(const SsoRequest&));
  std::string UserOf(const SsoRequest& request) const;
  uint64_t TinyIdOf(const std::string& user_id) const;
  SsoAnswer OnC2CReport(const SsoRequest& request);
  SsoAnswer OnGroupReport(const SsoRequest& request);
  SsoAnswer OnReadAll(const SsoRequest& request);
  SsoAnswer OnRemove(const SsoRequest& request);
  SsoAnswer OnMarkList(const SsoRequest& request);
  uint32_t NextRandom();

  TestService* const service_;
  RecentContactService* const contacts_;
  MessagePushService* const pushes_;
  mutable std::mutex mutex_;
  std::map<std::string, uint32_t> refused_groups_;                    // guarded by mutex_
  int32_t remove_failure_ = 0;                                        // guarded by mutex_
  size_t mark_page_size_ = 100;                                       // guarded by mutex_
  uint32_t random_ = 1000;                                            // guarded by mutex_
  std::map<std::string, std::vector<std::string>> requests_;          // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_READ_STATE_SERVICE_H_
