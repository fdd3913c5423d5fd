// GroupMemberService: the test service's side of the member requests, on the
// groups of the message side's TestGroupTable and the owners and
// administrators of GroupService. Members only read member data; unknown
// groups answer 10015, non-members 10010. It answers, in both the ordinary
// and the community ("million_") form:
//
//   "group_open_tcp_svc.get_group_info" (field 1 = 2; the community form
//     shares "million_group_open_svc.get_group_info"): a page of the member
//     list in user ID order from the request's next sequence (an index; the
//     answer's next sequence is 0 after the last page), kept to the role
//     filter.
//   "group_open_svc.get_group_info" with field 1 = 16 (handed on by
//     GroupService): the records of the listed tiny IDs that are members.
//   "group_open_svc.modify_group_member_info": a member changes its own name
//     card, receive option and custom fields; the owner and administrators
//     change other members' name cards, custom fields and mute times (an
//     administrator not those of the owner or another administrator); only
//     the owner changes roles, to 200 or 300, and never its own. Refusals
//     are 10004.
//   "group_open_svc.get_online_member_num": how many members are online
//     (SetOnline).
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_GROUP_MEMBER_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_MEMBER_SERVICE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/sso_responder.h"

namespace nerova::testing {

class GroupService;
class PbWireReader;
class PbWireWriter;
class TestGroupTable;
class TestService;

class GroupMemberService {
 public:
  static constexpr uint32_t kBadRequestCode = 10003;
  static constexpr uint32_t kPermissionCode = 10004;
  static constexpr uint32_t kNotMemberCode = 10010;
  static constexpr uint32_t kNotFoundCode = 10015;

  GroupMemberService(TestService* service, TestGroupTable* groups, GroupService* operations);
  GroupMemberService(const GroupMemberService&) = delete;
  GroupMemberService& operator=(const GroupMemberService&) = delete;
  ~GroupMemberService();

  // The most members one list page carries (default 100).
  void SetPageSize(uint32_t page_size);
  void SetOnline(const std::string& user_id, bool online);
  // Answers the online count of audio/video chat rooms, which share the
  // command with other groups but are counted by the chat-room side.
  using RequestAnswer = std::function<SsoAnswer(const std::string& user, const std::string& body)>;
  void SetChatRoomOnlineCount(RequestAnswer answer) { chat_room_online_count_ = std::move(answer); }
  void SetNameCard(const std::string& group_id, const std::string& user_id, const std::string& name_card);
  std::string NameCard(const std::string& group_id, const std::string& user_id) const;
  uint32_t ShutupTime(const std::string& group_id, const std::string& user_id) const;
  std::map<std::string, std::string> CustomInfo(const std::string& group_id, const std::string& user_id) const;
  // Member-information requests from the |number|-th on (1 the first from
  // now) are answered |code| (0 clears).
  void RefuseInfoFrom(uint32_t number, uint32_t code);
  // Holds every answer of the list, change and online-count commands until
  // Hold(false) (for ordering tests), and how many are held.
  void Hold(bool hold);
  size_t Held() const;

  // What was asked: requests per kind ("list", "info", "modify", "online")
  // and the tiny IDs of each member-information request.
  size_t Requests(const std::string& kind) const;
  std::vector<std::vector<uint64_t>> InfoBatches() const;

 private:
  struct Member {
    std::string name_card;
    uint32_t shutup_time = 0;
    int32_t receive_option = 0;
    std::map<std::string, std::string> custom_info;
  };

  std::string UserOf(const SsoRequest& request) const;
  void Register(const std::string& command,
                SsoAnswer (GroupMemberService::*answer)(const std::string&, const std::string&));
  // 0 when |user| may read the group's members, else the refusal code.
  uint32_t CheckMember(const std::string& group_id, const std::string& user) const;
  uint32_t RoleOf(const std::string& group_id, const std::string& user_id) const;
  void WriteMember(const std::string& group_id, const std::string& user_id, bool with_online,
                   PbWireWriter* member) const;
  SsoAnswer OnGetGroupInfo(const std::string& user, const std::string& body);
  SsoAnswer OnList(const std::string& user, const PbWireReader& request);
  SsoAnswer OnInfo(const std::string& user, const PbWireReader& request);
  SsoAnswer OnListCommand(const std::string& user, const std::string& body);
  SsoAnswer OnModify(const std::string& user, const std::string& body);
  SsoAnswer OnOnline(const std::string& user, const std::string& body);
  void Count(const std::string& kind);

  TestService* const service_;
  TestGroupTable* const groups_;
  GroupService* const operations_;
  std::vector<std::string> commands_;
  mutable std::mutex mutex_;
  uint32_t page_size_ = 100;                                       // guarded by mutex_
  std::set<std::string> online_;                                   // guarded by mutex_
  std::map<std::pair<std::string, std::string>, Member> members_;  // guarded by mutex_
  std::map<std::string, size_t> requests_;                         // guarded by mutex_
  std::vector<std::vector<uint64_t>> info_batches_;                // guarded by mutex_
  uint32_t refuse_info_from_ = 0;                                  // guarded by mutex_
  uint32_t refuse_info_code_ = 0;                                  // guarded by mutex_
  uint32_t info_seen_ = 0;                                         // guarded by mutex_
  bool hold_ = false;                                              // guarded by mutex_
  std::vector<std::pair<SsoResponder, SsoAnswer>> held_;           // guarded by mutex_
  RequestAnswer chat_room_online_count_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_MEMBER_SERVICE_H_
