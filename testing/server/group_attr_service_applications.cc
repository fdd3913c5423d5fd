// GroupAttrService: the group application commands.
#include <atomic>
#include <ctime>
#include <optional>

#include "testing/server/group_attr_service.h"
#include "testing/server/group_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_message.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

constexpr uint32_t kGroupSystemSubType = 23;
constexpr int32_t kJoinRequestNotice = 1;
constexpr int32_t kJoinAcceptedNotice = 2;
constexpr int32_t kJoinRefusedNotice = 3;
// Answers both a caller who may not decide and an application that is already decided; the text
// tells them apart. The number equals kAttributeLimitCode.
constexpr uint32_t kPermissionCode = 10004;

// Searching backwards from position 0 can only match at the very start, so this is a prefix test.
bool IsCommunity(const std::string& group_id) { return group_id.rfind("@QRV#_", 0) == 0; }

// Gives 0 for a user ID that the service does not know.
uint64_t TinyOf(TestService* service, const std::string& user_id) {
  std::shared_ptr<const TestUser> user = service->users().FindByUserId(user_id);
  return user != nullptr ? user->tiny_id : 0;
}

}  // namespace

std::vector<std::string> GroupAttrService::PendingApplications() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> pending;
  for (const Application& application : applications_) {
    // Answered applications stay in applications_ for the lists, so the handled flag is what
    // separates the waiting ones.
    if (!application.handled) pending.push_back(application.group_id + ":" + application.applicant);
  }
  return pending;
}

// Runs as GroupService's join callback and calls back into groups_ to find whom to tell. The
// application is stored before the notices go out, so an administrator who reacts to one already
// finds it in the list.
void GroupAttrService::AddJoinApplication(const std::string& group_id, const std::string& user,
                                          const std::string& text) {
  static std::atomic<uint32_t> next_authentication{1};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Application application;
    application.group_id = group_id;
    application.applicant = user;
    application.text = text;
    application.time = static_cast<uint32_t>(std::time(nullptr));
    // The counter makes each join request's authentication distinct, starting with "auth-1", so
    // two requests by the same user can be told apart when answered.
    application.authentication = "auth-" + std::to_string(next_authentication++);
    applications_.push_back(std::move(application));
  }
  for (const std::string& member : messages_->groups().Members(group_id)) {
    if (groups_->IsOwnerOrAdministrator(group_id, member)) {
      PushSystemNotice(group_id, kJoinRequestNotice, user, member, text);
    }
  }
}

// Copies the applications the user may see under the lock, then builds the page from the copies.
// Items keep the order in which they were added, and start is an index into this filtered list,
// not into applications_.
SsoAnswer GroupAttrService::OnListApplications(const std::string& user, const std::string& body, bool communities) {
  PbWireReader request;
  if (!request.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  const uint64_t start = request.Number(3);
  // A missing or zero count means a page of 10.
  const uint64_t count = request.Number(4) == 0 ? 10 : request.Number(4);
  std::vector<Application> visible;
  uint64_t read_time = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Application& application : applications_) {
      if (IsCommunity(application.group_id) != communities) continue;
      // Called with mutex_ held, so IsListedFor must not lock it.
      if (!IsListedFor(application, user)) continue;
      visible.push_back(application);
    }
    auto found = read_times_.find(user);
    // A user who never reported a read time keeps 0, so every visible application counts as
    // unread.
    if (found != read_times_.end()) read_time = found->second;
  }
  PbWireWriter result;
  result.Varint(1, 0);
  result.Bytes(2, "");
  PbWireWriter answer;
  answer.Message(1, result);
  uint64_t unread = 0;
  for (size_t i = 0; i < visible.size(); ++i) {
    const Application& application = visible[i];
    // Counted before the page test, so the unread total covers the whole visible list and not just
    // this page.
    if (application.time > read_time) ++unread;
    if (i < start || i >= start + count) continue;
    PbWireWriter item;
    item.Bytes(1, application.group_id);
    item.Varint(2, TinyOf(service_, application.applicant));
    // A join request is addressed to the administrator who lists it, an
    // invitation names its invitee.
    item.Varint(3, TinyOf(service_, application.type == 1 ? user : application.invitee));
    item.Varint(4, application.time);
    // The stored types 1 to 3 go out as 0 to 2: a join request as 0, an invitation waiting for the
    // invitee as 1, one waiting for an administrator as 2.
    item.Varint(5, static_cast<uint64_t>(application.type - 1));
    // 0 is still waiting, 2 was answered by the user who lists it, 1 was answered by somebody
    // else.
    item.Varint(6, !application.handled ? 0 : application.handler == user ? 2 : 1);
    if (application.handled) item.Varint(7, application.agreed ? 1 : 0);
    item.Bytes(8, application.text);
    if (application.handled) item.Bytes(10, application.reason);
    item.Bytes(13, application.authentication);
    answer.Message(2, item);
  }
  // The start of the next page, or 0 at the end. With 25 visible and a count of 10, start 10 sends
  // items 10 to 19 and answers 20; start 20 sends the last five and answers 0.
  answer.Varint(3, start + count < visible.size() ? start + count : 0);
  answer.Varint(4, visible.size());
  answer.Varint(5, unread);
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer GroupAttrService::OnReportApplications(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the earlier time even if the new one is lower. It is compared with Application::time,
  // so it must be in seconds since the epoch too.
  read_times_[user] = request.Number(2);
  return GroupResultAnswer(0, "");
}

// Checks group and role first, then finds and marks the application under the lock, and changes
// the membership only afterwards.
SsoAnswer GroupAttrService::OnHandleJoinApplication(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  std::optional<PbWireReader> request = outer.Message(2);
  if (!request) return GroupResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(1);
  if (!messages_->groups().HasGroup(group_id)) return GroupResultAnswer(kNotFoundCode, "group not found");
  if (!groups_->IsOwnerOrAdministrator(group_id, user)) return GroupResultAnswer(kPermissionCode, "not an administrator");
  // Any value other than 1, a missing field included, is a refusal.
  const bool agreed = request->Number(3) == 1;
  Application answered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Application* found = nullptr;
    for (Application& application : applications_) {
      // Type, group, authentication and the applicant's tiny ID must all agree. The type test
      // keeps invitations out, which are answered by other commands.
      if (application.type == 1 && application.group_id == group_id &&
          application.authentication == request->Text(4) &&
          TinyOf(service_, application.applicant) == request->Number(2)) {
        found = &application;
      }
    }
    if (found == nullptr) return GroupResultAnswer(kNotFoundCode, "application not found");
    // Tested and set under one lock, so of two administrators answering at once only the first
    // decides.
    if (found->handled) return GroupResultAnswer(kPermissionCode, "application already handled");
    found->handled = true;
    found->handler = user;
    found->agreed = agreed;
    found->reason = request->Text(6);
    // A copy is needed because found points into applications_, and a new application may
    // reallocate the vector once the lock is released.
    answered = *found;
  }
  if (agreed) {
    // Membership is set before the notice, so the applicant is already in the group when told of
    // the acceptance.
    messages_->groups().AddMember(group_id, answered.applicant);
    if (contacts_ != nullptr) contacts_->JoinGroup(answered.applicant, group_id, messages_->groups().Type(group_id));
  }
  PushSystemNotice(group_id, agreed ? kJoinAcceptedNotice : kJoinRefusedNotice, user, answered.applicant,
                   answered.reason);
  return GroupResultAnswer(0, "");
}

// Sends to a single user, unlike PushTips, and does nothing without a push service. The reason
// carries the applicant's text for a join request and the administrator's reason for an outcome.
void GroupAttrService::PushSystemNotice(const std::string& group_id, int32_t type, const std::string& from,
                                        const std::string& to, const std::string& reason, const std::string& invitee) {
  if (pushes_ == nullptr) return;
  // Starts at a different base from the counter in PushTips, which keeps the two ranges apart for
  // the first 2^24 notices.
  static std::atomic<uint32_t> next_random{0x6b000000u};
  const uint64_t from_tiny = TinyOf(service_, from);
  PbWireWriter profile;
  profile.Varint(1, from_tiny);
  profile.Bytes(8, from);
  PbWireWriter content;
  content.Varint(1, static_cast<uint64_t>(type));
  content.Varint(2, from_tiny);
  content.Bytes(5, reason);
  content.Message(7, profile);
  // Join requests and their outcomes pass no invitee, so fields 16 and 17 are left out for them.
  if (!invitee.empty()) {
    const uint64_t invitee_tiny = TinyOf(service_, invitee);
    PbWireWriter invited;
    invited.Varint(1, invitee_tiny);
    invited.Bytes(8, invitee);
    content.Varint(16, invitee_tiny);
    content.Message(17, invited);
  }
  PbWireWriter notice_body;
  notice_body.Bytes(2, content.bytes());
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  TestMessage notice;
  notice.kind = TestMessage::kKindGroup;
  notice.sub_type = kGroupSystemSubType;
  notice.group_id = group_id;
  notice.group_type = messages_->groups().Type(group_id);
  notice.sender_user_id = from;
  notice.sender_tiny_id = from_tiny;
  notice.random = ++next_random;
  notice.sequence = notice.random;
  notice.server_time = now;
  notice.client_time = now;
  notice.body = notice_body.Take();
  pushes_->PushNotify(to, notice);
}

}  // namespace nerova::testing
