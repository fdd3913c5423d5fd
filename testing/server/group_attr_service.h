// GroupAttrService: the test service's side of group counters, in both
// the ordinary and the community ("million_") form, on the groups of the
// message side's TestGroupTable:
//
//   "group_open_svc.get_group_counter": members only; the group's counters
//     (2 {1 key, 2 value}...) and its counter sequence (3).
//   "group_open_svc.update_group_counter": members only; mode 0 sets, 1
//     adds, 2 subtracts; answers the changed counters as now held.
//   "group_open_svc.delete_group_counter": members only; unknown keys are
//     skipped.
//
// Every change moves the group's counter sequence on by one and is pushed
// to every member as a group tips notice (sub-type 20, tips type 12,
// field 13 {1 operation: 0 update, 1 delete, 2 create; 2 {1 key, 2 value}
// ...; 3 sequence}). Non-members get kNotMemberCode, unknown groups
// kNotFoundCode. Every answer is 1 {1 code, 2 text}.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_GROUP_ATTR_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_ATTR_SERVICE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class MessagePushService;
class MessageService;
class PbWireWriter;
class TestService;

class GroupAttrService {
 public:
  static constexpr uint32_t kBadRequestCode = 10003;
  static constexpr uint32_t kNotMemberCode = 10007;
  static constexpr uint32_t kNotFoundCode = 10015;
  static constexpr int32_t kCounterTipsType = 12;

  // |pushes| may be null: changes are then not pushed.
  GroupAttrService(TestService* service, MessageService* messages, MessagePushService* pushes);
  GroupAttrService(const GroupAttrService&) = delete;
  GroupAttrService& operator=(const GroupAttrService&) = delete;
  ~GroupAttrService();

  std::map<std::string, int64_t> Counters(const std::string& group_id) const;
  uint64_t CounterSequence(const std::string& group_id) const;
  // Requests of |command| answered so far.
  size_t Requests(const std::string& command) const;

 private:
  using Handler = SsoAnswer (GroupAttrService::*)(const std::string& user, const std::string& body);
  struct CounterSet {
    std::map<std::string, int64_t> values;
    uint64_t sequence = 0;
  };

  void Register(const std::string& command, Handler handler);
  // The member check every command starts with; 0 when |user| may go on.
  uint32_t MemberCheck(const std::string& group_id, const std::string& user) const;
  SsoAnswer OnGetCounters(const std::string& user, const std::string& body);
  SsoAnswer OnUpdateCounters(const std::string& user, const std::string& body);
  SsoAnswer OnDeleteCounters(const std::string& user, const std::string& body);
  // Pushes a group tips notice with |content| from |user| to every member.
  void PushTips(const std::string& group_id, const std::string& user, const PbWireWriter& content);

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  std::vector<std::string> commands_;
  mutable std::mutex mutex_;
  std::map<std::string, CounterSet> counters_;  // guarded by mutex_
  std::map<std::string, size_t> requests_;      // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_ATTR_SERVICE_H_
