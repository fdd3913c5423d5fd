// DeleteService: the test service's side of message delete. It answers:
//
//   "im_open_msg.delete_c2c_ramble": deletes the listed C2C messages (field
//     1 entries {1 sender tiny ID, 2 receiver tiny ID, 3 sequence, 4 random,
//     5 server time}) from the requesting user's own cloud history: the
//     user's copy is marked deleted, the peer's stays. Every message must
//     be one the user sent or received (kNotOwnCode otherwise, and nothing
//     is deleted). Answer: 1 head {1 code, 2 text}.
//   "group_open_svc.delete_group_ramble_msg", "million_group_open_svc.
//     delete_group_ramble_msg": records the listed sequences as deleted for
//     the requesting user (field 3 {1 group ID, 2 sequences, 3 the user's
//     tiny ID, 4 topic ID}); the user must be a member and name itself
//     (kNotOwnCode). Answer: 1 head.
//   "Recentcontact.ClearMsg_PB", "million_group_open_svc.
//     clear_group_ramble_msg": clears the requesting user's history of one
//     conversation (1 the user's tiny ID, which must be its own; 2 type;
//     3 peer tiny ID; 4 group ID; 5 topic ID): a C2C conversation's copies
//     are marked deleted, a group's latest sequence is recorded as cleared.
//     Answer: 1001 code, 1002 text.
//
// While a failure is set every request gets it and nothing changes.
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_DELETE_SERVICE_H_
#define NEROVA_TESTING_SERVER_DELETE_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class MessageService;
class TestService;

class DeleteService {
 public:
  static constexpr char kC2CDeleteCommand[] = "im_open_msg.delete_c2c_ramble";
  static constexpr char kGroupDeleteCommand[] = "group_open_svc.delete_group_ramble_msg";
  static constexpr char kCommunityDeleteCommand[] = "million_group_open_svc.delete_group_ramble_msg";
  static constexpr char kClearCommand[] = "Recentcontact.ClearMsg_PB";
  static constexpr char kTopicClearCommand[] = "million_group_open_svc.clear_group_ramble_msg";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotOwnCode = 20002;

  DeleteService(TestService* service, MessageService* messages);
  DeleteService(const DeleteService&) = delete;
  DeleteService& operator=(const DeleteService&) = delete;
  ~DeleteService();

  // Every request answers (|code|, |text|) until a code of 0 clears it.
  void SetFailure(uint32_t code, const std::string& text);
  // Requests answered (refused ones included).
  size_t requests() const { return requests_; }
  // The sequences of |group_id| that |user_id| deleted.
  std::set<uint64_t> DeletedGroupSequences(const std::string& user_id, const std::string& group_id) const;
  // The latest sequence of |group_id| when |user_id| cleared it (0: never).
  uint64_t GroupClearedAt(const std::string& user_id, const std::string& group_id) const;

 private:
  using Answer = std::pair<uint32_t, std::string>;

  void Register(const char* command, SsoAnswer (DeleteService::*answer)(const SsoRequest&));
  std::string UserOf(const SsoRequest& request) const;
  // The failure set, if any.
  bool Failing(Answer* answer) const;
  SsoAnswer OnC2CDelete(const SsoRequest& request);
  SsoAnswer OnGroupDelete(const SsoRequest& request);
  SsoAnswer OnClear(const SsoRequest& request);
  Answer Clear(const std::string& user_id, const std::string& body);

  TestService* const service_;
  MessageService* const messages_;
  mutable std::mutex mutex_;
  Answer failure_{0, ""};                                                 // guarded by mutex_
  // (user, group) -> deleted sequences; (user, group) -> cleared at.
  std::map<std::pair<std::string, std::string>, std::set<uint64_t>> group_deleted_;  // guarded by mutex_
  std::map<std::pair<std::string, std::string>, uint64_t> group_cleared_;            // guarded by mutex_
  std::atomic<size_t> requests_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_DELETE_SERVICE_H_
