// GroupAttrService: invitations that wait for approval (see the header).
#include <atomic>
#include <ctime>
#include <optional>

#include "testing/server/group_attr_service.h"
#include "testing/server/group_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

constexpr int32_t kInviteRequestForInvitee = 12;
constexpr int32_t kInviteRequestForAdmin = 23;
constexpr uint32_t kAttrServiceInvitationsPermissionCode = 10004;
constexpr int kWaitsForInvitee = 2;
constexpr int kWaitsForAdmin = 3;

}  // namespace

// Who sees an application depends on its type: one waiting for the invitee is shown to that user
// alone, any other type to whoever is owner or administrator of the group. The role is asked for
// at each call rather than stored, so the answer follows later role changes.
bool GroupAttrService::IsListedFor(const Application& application, const std::string& user) const {
  if (application.type == kWaitsForInvitee) return application.invitee == user;
  return groups_->IsOwnerOrAdministrator(application.group_id, user);
}

// The inviter's role decides who must approve. An invitation by an owner or administrator needs
// the invitee's consent, so one notice goes to the invitee. One by anybody else goes to each owner
// and administrator, and OnHandleAdminAnswer settles it.
bool GroupAttrService::AddInvitation(const std::string& group_id, const std::string& inviter,
                                     const std::string& invitee) {
  // Being static, the counter is shared by all instances, and being atomic it gives each
  // invitation its own string ("invite-1", "invite-2") without a lock. AnswerInvitation needs that
  // string to tell apart two invitations of the same user to the same group.
  static std::atomic<uint32_t> next_authentication{1};
  const int type = groups_->IsOwnerOrAdministrator(group_id, inviter) ? kWaitsForInvitee : kWaitsForAdmin;
  {
    // The application is stored before any notice goes out, so a quick answer finds it. The scope
    // ends the lock first, so no notice is pushed under mutex_.
    std::lock_guard<std::mutex> lock(mutex_);
    Application application;
    application.type = type;
    application.group_id = group_id;
    application.applicant = inviter;
    application.invitee = invitee;
    application.time = static_cast<uint32_t>(std::time(nullptr));
    application.authentication = "invite-" + std::to_string(next_authentication++);
    applications_.push_back(std::move(application));
  }
  if (type == kWaitsForInvitee) {
    PushSystemNotice(group_id, kInviteRequestForInvitee, inviter, invitee, "", invitee);
    return true;
  }
  for (const std::string& member : messages_->groups().Members(group_id)) {
    if (groups_->IsOwnerOrAdministrator(group_id, member)) {
      PushSystemNotice(group_id, kInviteRequestForAdmin, inviter, member, "", invitee);
    }
  }
  return true;
}

SsoAnswer GroupAttrService::OnHandleInviteeAnswer(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  std::optional<PbWireReader> request = outer.Message(2);
  if (!request) return GroupResultAnswer(kBadRequestCode, "bad request");
  // Only the invitee answers an invitation addressed to the invitee.
  return AnswerInvitation(kWaitsForInvitee, user, *request, user);
}

SsoAnswer GroupAttrService::OnHandleAdminAnswer(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  std::optional<PbWireReader> request = outer.Message(3);
  if (!request) return GroupResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(1);
  if (!messages_->groups().HasGroup(group_id)) return GroupResultAnswer(kNotFoundCode, "group not found");
  if (!groups_->IsOwnerOrAdministrator(group_id, user)) {
    return GroupResultAnswer(kAttrServiceInvitationsPermissionCode, "not an administrator");
  }
  // The request names the invitee by tiny ID while applications hold user IDs, so it is translated
  // before the search. An unknown ID gets the same answer as an application that doesn't exist.
  std::shared_ptr<const TestUser> invitee = service_->users().FindByTinyId(request->Number(8));
  if (invitee == nullptr) return GroupResultAnswer(kNotFoundCode, "application not found");
  return AnswerInvitation(kWaitsForAdmin, user, *request, invitee->user_id);
}

// Both answer handlers end here once they have settled who may answer. The type keeps the two
// paths apart: an administrator's answer can't settle an invitation that waits for its invitee.
SsoAnswer GroupAttrService::AnswerInvitation(int type, const std::string& user, const PbWireReader& request,
                                             const std::string& invitee) {
  const std::string group_id = request.Text(1);
  if (!messages_->groups().HasGroup(group_id)) return GroupResultAnswer(kNotFoundCode, "group not found");
  const bool agreed = request.Number(3) == 1;
  Application answered;
  {
    // Finding the application, checking handled and setting it happen under one lock, so of two
    // simultaneous answers one succeeds and the other is told it was already handled.
    std::lock_guard<std::mutex> lock(mutex_);
    Application* found = nullptr;
    for (Application& application : applications_) {
      std::shared_ptr<const TestUser> inviter = service_->users().FindByUserId(application.applicant);
      if (application.type == type && application.group_id == group_id && application.invitee == invitee &&
          application.authentication == request.Text(4) && inviter != nullptr &&
          inviter->tiny_id == request.Number(2)) {
        found = &application;
      }
    }
    if (found == nullptr) return GroupResultAnswer(kNotFoundCode, "application not found");
    if (found->handled) return GroupResultAnswer(kAttrServiceInvitationsPermissionCode, "application already handled");
    found->handled = true;
    found->handler = user;
    found->agreed = agreed;
    found->reason = request.Text(6);
    // The copy lets the code below read the application after the lock is released, when
    // applications_ may change again.
    answered = *found;
  }
  // A refusal is recorded like an agreement and also answered with 0, but adds nobody to the
  // group.
  if (agreed) groups_->AddInvited(group_id, answered.applicant, answered.invitee);
  return GroupResultAnswer(0, "");
}

}  // namespace nerova::testing
