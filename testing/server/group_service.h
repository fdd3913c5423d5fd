// GroupService: the test service's side of the group operations that change
// who belongs to a group, on the groups of the message side's
// TestGroupTable (so group messages follow who is a member). It answers,
// in both the ordinary and the community ("million_") form:
//
//   "group_open_svc.create_group": the requesting user becomes the owner
//     and first member, with the listed tiny IDs as members (unknown ones
//     are answered as failed); the ID is the requested one or a fresh
//     "@TGS#<n>" ("@QRV#_<n>" for a community).
//   "group_open_svc.destroy_group": the owner only; the group is gone.
//   "group_open_svc.apply_join_group": "Private" groups refuse applications;
//     "Public" groups wait for an administrator (answer field 1 = 1); other
//     types join at once.
//   "group_open_svc.quit_group": a non-member is answered 10010; the owner of
//     a group may not quit it (dismiss it instead).
//   "group_open_svc.invite_join_group_member": members only; each tiny ID
//     is answered 1 added, 0 unknown user, 2 already a member, or 3 when
//     the group's invitations need approval (invite option 1, from the
//     create request's field 14 or the change request's field 12) and the
//     invitation handler keeps it as an application instead.
//   "group_open_svc.delete_group_member", "group_open_svc.ban_group_member":
//     the owner and administrators only; the owner cannot be removed.
//   "group_open_tcp_svc.get_group_list" (and "million_group_open_tcp_svc."
//     for communities): the requesting user's groups in group ID order, in
//     pages of the request's count (or the service's page size, if smaller).
//   "group_open_svc.get_group_info": full information to members only;
//     others get the per-group code 10007, unknown groups 10015.
//   "group_open_svc.get_group_public_info": the public part of any group.
//   "group_open_svc.modify_group_base_info": the owner and administrators
//     only; the name is kept. "group_open_svc.change_group_owner": the
//     owner only, to a member.
//
// Every answer is 1 {1 code, 2 text} (also on success) and, on success, field 3 where the
// operation has one. A body that does not parse is kBadRequestCode.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_GROUP_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_SERVICE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testing/server/pb_wire_writer.h"
#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/sso_responder.h"

namespace nerova::testing {

class MessageService;
class RecentContactService;
class TestService;

// A change a group operation made, for the side that tells the members
// (GroupNotifyService): the operation ("create", "dismiss", "join", "quit",
// "invite", "remove", "modify", "owner"), who did it, whom it concerns,
// who is to be told (the members after the change; before it for
// "dismiss") and, for "modify", the changed texts by their request field
// (1 name, 2 notification, 3 introduction, 4 face URL).
struct GroupServiceEvent {
  std::string kind;
  std::string group_id;
  std::string group_type;
  std::string operator_user;
  std::vector<std::string> targets;
  std::vector<std::string> members;
  std::map<uint32_t, std::string> texts;
};

class GroupService {
 public:
  static constexpr uint32_t kBadRequestCode = 10003;
  static constexpr uint32_t kPermissionCode = 10004;
  static constexpr uint32_t kNotFoundCode = 10015;
  static constexpr uint32_t kNotMemberCode = 10010;
  static constexpr uint32_t kPrivateApplyCode = 10013;
  static constexpr uint32_t kOwnerQuitCode = 10009;
  static constexpr uint32_t kGroupIDUsedCode = 10021;
  static constexpr uint32_t kFullInfoRefusedCode = 10007;
  // The invite option (server value) under which invitations wait.
  static constexpr uint32_t kInviteNeedsApproval = 1;

  GroupService(TestService* service, MessageService* messages, RecentContactService* contacts);
  GroupService(const GroupService&) = delete;
  GroupService& operator=(const GroupService&) = delete;
  ~GroupService();

  // Called on the service's thread after each operation that changed a
  // group; set it before clients ask (null: nobody is told).
  void SetEventListener(std::function<void(const GroupServiceEvent&)> listener) { listener_ = std::move(listener); }

  // The owner and administrators of a group made by the tests' own
  // world commands (MessageWorld::AddGroup makes no owner).
  void SetOwner(const std::string& group_id, const std::string& user_id);
  void AddAdministrator(const std::string& group_id, const std::string& user_id);
  std::string OwnerOf(const std::string& group_id) const;
  // The owner or one of the administrators of |group_id|.
  bool IsOwnerOrAdministrator(const std::string& group_id, const std::string& user_id) const {
    return IsAdministrator(group_id, user_id);
  }
  // Called (on the service's thread) with the group, the applicant and the
  // text of each application that waits for an administrator; null: none.
  using JoinApplicationHandler =
      std::function<void(const std::string& group_id, const std::string& user_id, const std::string& text)>;
  void SetJoinApplicationHandler(JoinApplicationHandler handler);
  // Called (on the service's thread) for each invitation of a user who is
  // not a member into a group whose invitations need approval; true when
  // it now waits as an application (the invitee is then not added). Null:
  // such invitations add the invitee at once.
  using InvitationHandler =
      std::function<bool(const std::string& group_id, const std::string& inviter, const std::string& invitee)>;
  void SetInvitationHandler(InvitationHandler handler);
  // The group's invite option as the server keeps it (0 forbid any, 1 need
  // approval, 2 allow any; kNoInviteOption when never set).
  static constexpr uint32_t kNoInviteOption = 0xffffffffu;
  uint32_t InviteOption(const std::string& group_id) const;
  // Adds |invitee| to the group as |inviter|'s invitation once approved,
  // and tells the members as an invitation does. False when the group is
  // gone or the invitee is a member already.
  bool AddInvited(const std::string& group_id, const std::string& inviter, const std::string& invitee);
  // The owner or an administrator of the group.
  bool IsAdministrator(const std::string& group_id, const std::string& user) const;
  void RemoveAdministrator(const std::string& group_id, const std::string& user_id);
  // The member requests share "get_group_info" with the information
  // request (field 1 tells them apart): a body whose field 1 is not 48 goes
  // to |handler| (GroupMemberService installs it; null removes it).
  using MemberRequestHandler = std::function<SsoAnswer(const std::string& user, const std::string& body)>;
  void SetMemberRequestHandler(MemberRequestHandler handler);
  // Answers every later request of |command| with |code| (0 clears).
  void Refuse(const std::string& command, uint32_t code);
  // Holds the answers of |command| (for ordering tests); Hold(command,
  // false) stops holding it (an empty command: all) and sends every held
  // answer. Held: how many are held.
  void Hold(const std::string& command, bool hold);
  size_t Held() const;
  // The name a group is reported with (groups made by create keep theirs);
  // kept in the world's group table. The group must exist.
  void SetName(const std::string& group_id, const std::string& name);
  // The most groups one list page carries (default: no limit of its own).
  void SetListPageSize(uint32_t page_size) { list_page_size_ = page_size; }
  // Requests of |command| answered so far, and the group IDs each carried
  // (for the information commands).
  size_t Requests(const std::string& command) const;
  std::vector<std::vector<std::string>> AskedGroups(const std::string& command) const;

 private:
  using Answer = SsoAnswer (GroupService::*)(const std::string& user, const std::string& body);

  void Register(const std::string& command, Answer answer);
  void Emit(const std::string& kind, const std::string& group_id, const std::string& user,
            std::vector<std::string> targets, std::vector<std::string> members,
            std::map<uint32_t, std::string> texts = {});
  std::string UserOf(const SsoRequest& request) const;
  SsoAnswer OnCreate(const std::string& user, const std::string& body);
  SsoAnswer OnDestroy(const std::string& user, const std::string& body);
  SsoAnswer OnJoin(const std::string& user, const std::string& body);
  SsoAnswer OnQuit(const std::string& user, const std::string& body);
  SsoAnswer OnInvite(const std::string& user, const std::string& body);
  SsoAnswer OnRemove(const std::string& user, const std::string& body);
  SsoAnswer OnModify(const std::string& user, const std::string& body);
  SsoAnswer OnChangeOwner(const std::string& user, const std::string& body);
  SsoAnswer OnList(const std::string& user, const std::string& body, bool communities);
  SsoAnswer OnNormalList(const std::string& user, const std::string& body) { return OnList(user, body, false); }
  SsoAnswer OnCommunityList(const std::string& user, const std::string& body) { return OnList(user, body, true); }
  SsoAnswer OnInfo(const std::string& user, const std::string& body);
  SsoAnswer OnPublicInfo(const std::string& user, const std::string& body);
  std::string NameOf(const std::string& group_id) const;
  // The user's own record in a group's list or information answer: the
  // read sequence (4) and the role (5).
  PbWireWriter SelfRecord(const std::string& user, const std::string& group_id) const;
  // Asks the invitation handler (outside the lock) whether the invitation
  // now waits.
  bool WaitsForApproval(const std::string& group_id, const std::string& inviter, const std::string& invitee);
  // The handlers run one at a time on the service's thread: Count notes the
  // command being answered, RecordGroups the group IDs it carried.
  void Count(const std::string& command);
  void RecordGroups(std::vector<std::string> groups);

  TestService* const service_;
  MessageService* const messages_;
  RecentContactService* const contacts_;
  std::vector<std::string> commands_;
  std::atomic<uint32_t> next_group_{1};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> owners_;                // guarded by mutex_
  std::map<std::string, std::set<std::string>> admins_;      // guarded by mutex_
  std::map<std::string, uint32_t> refusals_;                 // guarded by mutex_
  std::set<std::string> held_commands_;                      // guarded by mutex_
  std::vector<std::pair<SsoResponder, SsoAnswer>> held_;     // guarded by mutex_
  std::map<std::string, std::vector<std::vector<std::string>>> asked_;  // guarded by mutex_
  std::string current_command_;                              // guarded by mutex_
  JoinApplicationHandler join_application_handler_;          // guarded by mutex_
  InvitationHandler invitation_handler_;                     // guarded by mutex_
  std::map<std::string, uint32_t> invite_options_;           // guarded by mutex_
  MemberRequestHandler member_handler_;                      // guarded by mutex_
  std::atomic<uint32_t> list_page_size_{0};
  std::function<void(const GroupServiceEvent&)> listener_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_SERVICE_H_
