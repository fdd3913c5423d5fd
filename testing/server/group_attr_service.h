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
// ...; 3 sequence}).
//
// Group attributes (group_attr_service_attributes.cc), members only:
//   "group_open_svc.set_group_attr": 1 = 1 replaces every attribute with
//     the items of 2, 1 = 2 sets the items of 3; at most kMaxAttributes
//     keys per group, keys of at most kMaxAttributeKey bytes and values of
//     at most kMaxAttributeValue bytes (else kAttributeLimitCode).
//   "group_open_svc.delete_group_attr": 1 = 1 deletes the keys of 2, 1 = 2
//     clears every attribute.
//   "group_open_attr_svc.get_group_attr" ("million_group_open_svc." for
//     communities): every attribute and the sequence.
// Every written key gets a fresh key sequence; every change moves the
// group's attribute sequence on by one and is pushed to every member as a
// group tips notice (tips type 6, field 4 {7 {1 change type: 1 reset, 2
// update, 3 clear, 4 delete; 2 sequence; 4 1; 5 item...}}).
//
// Group applications (group_attr_service_applications.cc): a join of a
// "Public" group that waits for approval (GroupService) becomes an
// application; the owner and administrators get a group system notice
// (sub-type 23, type 1) and see it in "get_pendency" (ordinary groups on
// "group_open_svc.", communities on "million_group_open_svc.", pages of the
// request's count, unread: newer than the user's "report_pendency" time).
// Only they may answer it ("handle_apply_join_group_request", with the
// application's authentication); an agreement makes the applicant a member.
// The applicant hears the outcome (system notice type 2 or 3).
//
// Invitations into a group whose invitations need approval (GroupService's
// invite option 1) are kept too (group_attr_service_invitations.cc): one by
// the owner or an administrator waits for the invitee (application type 2
// in the invitee's "get_pendency", system notice 12 to the invitee), one by
// an ordinary member waits for the owner and administrators (type 3 in
// theirs, system notice 23 with the invitee to each). The invitee answers
// the first ("handle_invite_join_group_request"), the owner or an
// administrator the second ("handle_invite_join_permission_group", naming
// the invitee); either with the application's authentication. An agreement
// adds the invitee as the inviter's invitation (GroupService::AddInvited:
// join tips to the members, notice 7 to the invitee); a refusal only ends
// the application.
//
// Non-members get kNotMemberCode, unknown groups kNotFoundCode. Every
// answer is 1 {1 code, 2 text}.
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
class GroupService;
class PbWireReader;
class PbWireWriter;
class RecentContactService;
class TestService;

// The answer of the counter, application and invitation commands: its
// result head (code and text) alone.
SsoAnswer GroupResultAnswer(uint32_t code, const std::string& text);

class GroupAttrService {
 public:
  static constexpr uint32_t kBadRequestCode = 10003;
  static constexpr uint32_t kNotMemberCode = 10007;
  static constexpr uint32_t kNotFoundCode = 10015;
  static constexpr int32_t kCounterTipsType = 12;
  static constexpr int32_t kInfoTipsType = 6;
  static constexpr uint32_t kAttributeLimitCode = 10004;
  static constexpr size_t kMaxAttributes = 16;
  static constexpr size_t kMaxAttributeKey = 32;
  static constexpr size_t kMaxAttributeValue = 4096;

  // |pushes| may be null: changes are then not pushed. |groups| (owners,
  // administrators and the joins that wait) and |contacts| may be null:
  // then no application is kept.
  GroupAttrService(TestService* service, MessageService* messages, MessagePushService* pushes,
                   GroupService* groups = nullptr, RecentContactService* contacts = nullptr);
  GroupAttrService(const GroupAttrService&) = delete;
  GroupAttrService& operator=(const GroupAttrService&) = delete;
  ~GroupAttrService();

  std::map<std::string, int64_t> Counters(const std::string& group_id) const;
  uint64_t CounterSequence(const std::string& group_id) const;
  std::map<std::string, std::string> Attributes(const std::string& group_id) const;
  // Sets |values| (new key sequences, the group's sequence one on) as
  // another member's write that is pushed to nobody.
  void WriteAttributesQuietly(const std::string& group_id, const std::map<std::string, std::string>& values);
  uint64_t AttributeSequence(const std::string& group_id) const;
  // Applications waiting for an answer, as "group:applicant" (the inviter,
  // for an invitation).
  std::vector<std::string> PendingApplications() const;
  // Requests of |command| answered so far.
  size_t Requests(const std::string& command) const;

 private:
  using Handler = SsoAnswer (GroupAttrService::*)(const std::string& user, const std::string& body);
  struct CounterSet {
    std::map<std::string, int64_t> values;
    uint64_t sequence = 0;
  };
  struct Attribute {
    std::string value;
    int64_t sequence = 0;
  };
  struct AttributeSet {
    std::map<std::string, Attribute> values;
    uint64_t sequence = 0;
  };

  void Register(const std::string& command, Handler handler);
  // The member check every command starts with; 0 when |user| may go on.
  uint32_t MemberCheck(const std::string& group_id, const std::string& user) const;
  SsoAnswer OnGetCounters(const std::string& user, const std::string& body);
  SsoAnswer OnUpdateCounters(const std::string& user, const std::string& body);
  SsoAnswer OnDeleteCounters(const std::string& user, const std::string& body);
  struct Application {
    // 1 a join request; 2 an invitation waiting for the invitee; 3 one
    // waiting for the owner or an administrator.
    int type = 1;
    std::string group_id;
    // The user who applied, or who invited.
    std::string applicant;
    std::string invitee;
    std::string text;
    uint32_t time = 0;
    std::string authentication;
    bool handled = false;
    std::string handler;
    bool agreed = false;
    std::string reason;
  };
  void AddJoinApplication(const std::string& group_id, const std::string& user, const std::string& text);
  SsoAnswer OnListApplications(const std::string& user, const std::string& body, bool communities);
  SsoAnswer OnNormalApplications(const std::string& user, const std::string& body) {
    return OnListApplications(user, body, false);
  }
  SsoAnswer OnCommunityApplications(const std::string& user, const std::string& body) {
    return OnListApplications(user, body, true);
  }
  SsoAnswer OnReportApplications(const std::string& user, const std::string& body);
  SsoAnswer OnHandleJoinApplication(const std::string& user, const std::string& body);
  // Keeps |inviter|'s invitation of |invitee| as an application and tells
  // whom it waits for; true (it always waits).
  bool AddInvitation(const std::string& group_id, const std::string& inviter, const std::string& invitee);
  SsoAnswer OnHandleInviteeAnswer(const std::string& user, const std::string& body);
  SsoAnswer OnHandleAdminAnswer(const std::string& user, const std::string& body);
  // Ends the waiting invitation of |type| matching the answer |request|
  // (1 group, 2 inviter's tiny ID, 3 agree, 4 authentication, 6 reason)
  // to |invitee| by |user|, and admits the invitee on agreement.
  SsoAnswer AnswerInvitation(int type, const std::string& user, const PbWireReader& request,
                             const std::string& invitee);
  // Whether |user| may see |application| in its list.
  bool IsListedFor(const Application& application, const std::string& user) const;
  // Pushes a group system notice of |type| about |group_id| from |from| to
  // |to|, naming |invitee| (fields 16 and 17) when it is not empty.
  void PushSystemNotice(const std::string& group_id, int32_t type, const std::string& from, const std::string& to,
                        const std::string& reason, const std::string& invitee = {});
  SsoAnswer OnSetAttributes(const std::string& user, const std::string& body);
  SsoAnswer OnDeleteAttributes(const std::string& user, const std::string& body);
  SsoAnswer OnGetAttributes(const std::string& user, const std::string& body);
  // Pushes the attribute change |items| (key, value, key sequence) of
  // |change_type| at |sequence|.
  void PushAttributeChange(const std::string& group_id, const std::string& user, int32_t change_type,
                           uint64_t sequence, const std::map<std::string, Attribute>& items);
  // Pushes a group tips notice with |content| from |user| to every member.
  void PushTips(const std::string& group_id, const std::string& user, const PbWireWriter& content);

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  GroupService* const groups_;
  RecentContactService* const contacts_;
  std::vector<std::string> commands_;
  mutable std::mutex mutex_;
  std::map<std::string, CounterSet> counters_;  // guarded by mutex_
  std::map<std::string, AttributeSet> attributes_;  // guarded by mutex_
  int64_t next_key_sequence_ = 0;                  // guarded by mutex_
  std::vector<Application> applications_;          // guarded by mutex_
  std::map<std::string, uint64_t> read_times_;     // guarded by mutex_
  std::map<std::string, size_t> requests_;      // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_ATTR_SERVICE_H_
