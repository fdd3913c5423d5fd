/*
 * Answers the group commands of the test server: creating, dismissing, joining, quitting,
 * inviting, removing, changing and listing groups. Register wraps each handler with the shared
 * steps: count the request, apply a set refusal, find the user, run the handler, then send or hold
 * the answer. Handlers that change a group check the request, update the TestGroupTable of
 * MessageService and, for new members, the recent contacts, then report through Emit. Membership,
 * types and names live in that table, while owners, administrators and invite options are kept
 * here under mutex_. Handlers must not hold mutex_ while calling the helpers, which lock it
 * themselves.
 */
#include "testing/server/group_service.h"

#include <memory>
#include <optional>

#include "testing/server/group_chatroom_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Per-member results of an invitation: 0 failed, 1 added, 2 already a member
// (the client adds one to each).
constexpr uint32_t kUnknownUser = 0;
constexpr uint32_t kAdded = 1;
constexpr uint32_t kAlreadyMember = 2;
// The invitation handler took the invitation over, so the user is not yet a member; AddInvited can
// add them later.
constexpr uint32_t kPendingApproval = 3;

// The group code travels inside the body, so even a refusal leaves the outer SsoAnswer code at 0.
// The payload goes into field 3 unless the caller names another, as OnInfo does with 11.
SsoAnswer GroupAnswer(uint32_t code, const std::string& text, const PbWireWriter* payload = nullptr,
                      uint32_t payload_field = 3) {
  // The result is always written, so that no answer body is empty.
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(1, result);
  if (payload != nullptr) answer.Message(payload_field, *payload);
  return SsoAnswer{0, "", answer.Take()};
}

// A change answer: the result and 2 the group's ID.
SsoAnswer IDAnswer(const std::string& group_id) {
  PbWireWriter result;
  result.Varint(1, 0);
  result.Bytes(2, "");
  PbWireWriter answer;
  answer.Message(1, result);
  answer.Bytes(2, group_id);
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer ServiceBadRequest() { return GroupAnswer(GroupService::kBadRequestCode, "bad request"); }

// The inner request message of the bodies wrapped as 1 uint32 1; 2 message.
std::optional<PbWireReader> ServiceInner(const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return std::nullopt;
  return outer.Message(2);
}

}  // namespace

GroupService::GroupService(TestService* service, MessageService* messages, RecentContactService* contacts)
    : service_(service), messages_(messages), contacts_(contacts) {
  // Each name is registered under both prefixes below, so the seven entries give fourteen
  // commands. The ban command takes the same path as a removal.
  const std::pair<const char*, Answer> commands[] = {
      {"create_group", &GroupService::OnCreate},
      {"destroy_group", &GroupService::OnDestroy},
      {"apply_join_group", &GroupService::OnJoin},
      {"quit_group", &GroupService::OnQuit},
      {"invite_join_group_member", &GroupService::OnInvite},
      {"delete_group_member", &GroupService::OnRemove},
      {"ban_group_member", &GroupService::OnRemove},
  };
  for (const auto& [name, answer] : commands) {
    Register(std::string("group_open_svc.") + name, answer);
    Register(std::string("million_group_open_svc.") + name, answer);
  }
  for (const char* prefix : {"group_open_svc.", "million_group_open_svc."}) {
    Register(std::string(prefix) + "get_group_info", &GroupService::OnInfo);
    Register(std::string(prefix) + "get_group_public_info", &GroupService::OnPublicInfo);
  }
  for (const char* prefix : {"group_open_svc.", "million_group_open_svc."}) {
    Register(std::string(prefix) + "modify_group_base_info", &GroupService::OnModify);
    Register(std::string(prefix) + "change_group_owner", &GroupService::OnChangeOwner);
  }
  // The two list commands have a handler each, because the answer depends on which kind of group
  // is wanted.
  Register("group_open_tcp_svc.get_group_list", &GroupService::OnNormalList);
  Register("million_group_open_tcp_svc.get_group_list", &GroupService::OnCommunityList);
}

GroupService::~GroupService() {
  // Handlers capture this, so they are unregistered first; only then are the held answers
  // released, so that waiting clients still get theirs.
  for (const std::string& command : commands_) service_->UnregisterHandler(command.c_str());
  Hold("", false);
}

void GroupService::Register(const std::string& command, Answer answer) {
  commands_.push_back(command);
  // The command is copied into the lambda, as the reference parameter is gone by the time a
  // request arrives.
  service_->RegisterHandler(command.c_str(), [this, command, answer](SsoRequest& request) {
    // Counting comes before the refusal check, so refused requests are counted too. It also
    // creates the entry that RecordGroups fills in later.
    Count(command);
    {
      // The lock ends with this block because the handler below locks mutex_ itself, and a
      // std::mutex cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(mutex_);
      auto refused = refusals_.find(command);
      if (refused != refusals_.end()) return std::optional<SsoAnswer>(GroupAnswer(refused->second, "refused"));
    }
    const std::string user = UserOf(request);
    // A request whose user cannot be found is refused here, so handlers can rely on a non-empty
    // user.
    SsoAnswer reply =
        user.empty() ? GroupAnswer(kPermissionCode, "unknown user") : (this->*answer)(user, request.body);
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler has already run by now: holding delays the answer, not the change or its event.
    // The empty optional means there is no answer yet, and the saved responder sends it later.
    if (held_commands_.count(command) != 0) {
      held_.emplace_back(request.responder, std::move(reply));
      return std::optional<SsoAnswer>();
    }
    return std::optional<SsoAnswer>(std::move(reply));
  });
}

void GroupService::Hold(const std::string& command, bool hold) {
  std::vector<std::pair<SsoResponder, SsoAnswer>> release;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hold) {
      held_commands_.insert(command);
      return;
    }
    // An empty command with hold false lifts every hold, which is how the destructor uses it.
    if (command.empty()) {
      held_commands_.clear();
    } else {
      held_commands_.erase(command);
    }
    // The swap empties held_ under the lock, and the answers go out after it is released, in the
    // order they were held. Sending therefore cannot block on mutex_ if it leads back into this
    // class.
    release.swap(held_);
  }
  for (const auto& [responder, answer] : release) responder.Answer(answer);
}

size_t GroupService::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_.size();
}

void GroupService::Emit(const std::string& kind, const std::string& group_id, const std::string& user,
                        std::vector<std::string> targets, std::vector<std::string> members,
                        std::map<uint32_t, std::string> texts) {
  // The listener runs at once on the caller's thread, and the callers here do not hold mutex_, so
  // it may call back into this class. The group's type is read at this moment, so the group must
  // still be in the table.
  if (!listener_) return;
  listener_(GroupServiceEvent{kind, group_id, messages_->groups().Type(group_id), user, std::move(targets),
                              std::move(members), std::move(texts)});
}

void GroupService::SetOwner(const std::string& group_id, const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A group has one owner; setting a new one replaces the old.
  owners_[group_id] = user_id;
}

void GroupService::AddAdministrator(const std::string& group_id, const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  admins_[group_id].insert(user_id);
}

std::string GroupService::OwnerOf(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = owners_.find(group_id);
  // Empty when no owner is known. As handlers never run with an empty user, such a group matches
  // nobody in their owner checks.
  return found != owners_.end() ? found->second : std::string();
}

void GroupService::SetJoinApplicationHandler(JoinApplicationHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  join_application_handler_ = std::move(handler);
}

void GroupService::SetInvitationHandler(InvitationHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  invitation_handler_ = std::move(handler);
}

bool GroupService::WaitsForApproval(const std::string& group_id, const std::string& inviter,
                                    const std::string& invitee) {
  InvitationHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler is copied under the lock but called outside it, so it may call back into methods
    // that lock mutex_. Without a handler nothing waits, and invitees are added at once.
    handler = invitation_handler_;
  }
  return handler && handler(group_id, inviter, invitee);
}

uint32_t GroupService::InviteOption(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = invite_options_.find(group_id);
  return found != invite_options_.end() ? found->second : kNoInviteOption;
}

bool GroupService::AddInvited(const std::string& group_id, const std::string& inviter, const std::string& invitee) {
  TestGroupTable& groups = messages_->groups();
  // An approval given twice returns false the second time and sends no second event.
  if (!groups.HasGroup(group_id) || groups.IsMember(group_id, invitee)) return false;
  // The same steps as OnInvite takes for one invitee: table, recent contacts, then the event with
  // a member list that already includes the newcomer.
  groups.AddMember(group_id, invitee);
  contacts_->JoinGroup(invitee, group_id, groups.Type(group_id));
  Emit("invite", group_id, inviter, {invitee}, groups.Members(group_id));
  return true;
}

void GroupService::Refuse(const std::string& command, uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refusals are keyed by the full command with its prefix, so refusing the ordinary form leaves
  // the community form working.
  if (code == 0) {
    refusals_.erase(command);
  } else {
    refusals_[command] = code;
  }
}

std::string GroupService::UserOf(const SsoRequest& request) const {
  // The request's D2 ticket identifies the user; an empty result is what Register refuses.
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

bool GroupService::IsAdministrator(const std::string& group_id, const std::string& user) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto owner = owners_.find(group_id);
  // The owner counts as an administrator without being in admins_, so a change of owner takes
  // effect here at once.
  if (owner != owners_.end() && owner->second == user) return true;
  auto admins = admins_.find(group_id);
  return admins != admins_.end() && admins->second.count(user) != 0;
}

void GroupService::RemoveAdministrator(const std::string& group_id, const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // May leave an empty set behind, which IsAdministrator treats like no set at all.
  admins_[group_id].erase(user_id);
}

void GroupService::SetMemberRequestHandler(MemberRequestHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes over the get_group_info requests that OnInfo does not answer itself.
  member_handler_ = std::move(handler);
}

SsoAnswer GroupService::OnCreate(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> group = ServiceInner(body);
  if (!group) return ServiceBadRequest();
  const std::string type = group->Text(1);
  // Both the type and the name, field 2, are required.
  if (type.empty() || group->Text(2).empty()) return ServiceBadRequest();
  std::string group_id = group->Text(7);
  if (group_id.empty()) {
    const uint32_t number = next_group_++;
    // The prefix matters later, since OnList tells communities by it: number 7 gives "@QRV#_7" for
    // a community and "@TGS#7" for other types.
    group_id = (type == "Community" ? "@QRV#_" : "@TGS#") + std::to_string(number);
  } else if (messages_->groups().HasGroup(group_id)) {
    return GroupAnswer(kGroupIDUsedCode, "group id has been used");
  }
  // The creator goes first; the event below relies on this to leave them out of the targets.
  std::vector<std::string> members = {user};
  PbWireWriter created;
  created.Bytes(1, group_id);
  for (const PbWireReader& member : group->Messages(3)) {
    const uint64_t tiny_id = member.Number(1);
    std::shared_ptr<const TestUser> found = service_->users().FindByTinyId(tiny_id);
    if (found == nullptr) {
      // An unknown tiny ID is reported back in field 4 and skipped; the group is still created
      // with the others.
      created.Varint(4, tiny_id);
      continue;
    }
    members.push_back(found->user_id);
    // Role 300 makes an administrator. This can come before AddGroup because admins_ is keyed by
    // ID alone.
    if (member.Number(2) == 300) AddAdministrator(group_id, found->user_id);
  }
  if (type == GroupChatRoomService::kChatRoomType) {
    created.Bytes(2, GroupChatRoomService::LongPollingKey(user, group_id));
    created.Bytes(3, GroupChatRoomService::RecentMemberKey(group_id));
  }
  messages_->groups().AddGroup(group_id, type, members);
  SetOwner(group_id, user);
  SetName(group_id, group->Text(2));
  // Stored only when sent; otherwise InviteOption falls back to kNoInviteOption.
  if (group->Has(14)) {
    std::lock_guard<std::mutex> lock(mutex_);
    invite_options_[group_id] = static_cast<uint32_t>(group->Number(14));
  }
  for (const std::string& member : members) contacts_->JoinGroup(member, group_id, type);
  // The targets are everyone but the creator, the members everyone: if A creates a group with B
  // and C, these are {B, C} and {A, B, C}.
  Emit("create", group_id, user, {members.begin() + 1, members.end()}, members);
  return GroupAnswer(0, "", &created);
}

SsoAnswer GroupService::OnDestroy(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return ServiceBadRequest();
  const std::string group_id = request.Text(1);
  if (!messages_->groups().HasGroup(group_id)) return GroupAnswer(kNotFoundCode, "group not found");
  if (OwnerOf(group_id) != user) return GroupAnswer(kPermissionCode, "only the owner may dismiss the group");
  // Sent before the group is removed, because the event needs its type and member list from the
  // table.
  Emit("dismiss", group_id, user, {}, messages_->groups().Members(group_id));
  messages_->groups().RemoveGroup(group_id);
  // Locked only after Emit, whose listener may call back in. Clearing both entries keeps a later
  // group with the same ID from inheriting this owner and these administrators.
  std::lock_guard<std::mutex> lock(mutex_);
  owners_.erase(group_id);
  admins_.erase(group_id);
  return GroupAnswer(0, "");
}

SsoAnswer GroupService::OnJoin(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> request = ServiceInner(body);
  if (!request) return ServiceBadRequest();
  const std::string group_id = request->Text(1);
  TestGroupTable& groups = messages_->groups();
  if (!groups.HasGroup(group_id)) return GroupAnswer(kNotFoundCode, "group not found");
  const std::string type = groups.Type(group_id);
  if (type == "Private") return GroupAnswer(kPrivateApplyCode, "private groups take no applications");
  PbWireWriter joined;
  // Joining a public group is only an application for someone outside it, while a member falls
  // through to the ordinary answer.
  if (type == "Public" && !groups.IsMember(group_id, user)) {
    JoinApplicationHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = join_application_handler_;
    }
    // Nothing is added to the group here; the handler gets the applicant and the text of field 2
    // and decides what follows.
    if (handler) handler(group_id, user, request->Text(2));
    // Field 1 tells the client the outcome: 1 is waiting for approval, 0 below is joined.
    joined.Varint(1, 1);
    return GroupAnswer(0, "", &joined);
  }
  joined.Varint(1, 0);
  if (type == GroupChatRoomService::kChatRoomType) {
    // A chat room's messages reach its members by long polling, from the
    // next message on.
    joined.Bytes(2, GroupChatRoomService::LongPollingKey(user, group_id));
    joined.Bytes(4, GroupChatRoomService::RecentMemberKey(group_id));
    // With a latest sequence of 41 the client starts at 42, so it does not fetch what was said
    // before it joined.
    joined.Varint(8, messages_->store().GroupLatestSequence(group_id) + 1);
  }
  groups.AddMember(group_id, user);
  contacts_->JoinGroup(user, group_id, type);
  // The members are read after AddMember, so the newcomer is among those told.
  Emit("join", group_id, user, {user}, groups.Members(group_id));
  return GroupAnswer(0, "", &joined);
}

SsoAnswer GroupService::OnQuit(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return ServiceBadRequest();
  const std::string group_id = request.Text(1);
  if (!messages_->groups().IsMember(group_id, user)) return GroupAnswer(kNotMemberCode, "not a member");
  // An owner has to hand the group over with OnChangeOwner or dismiss it, so a group does not lose
  // its owner this way.
  if (OwnerOf(group_id) == user) return GroupAnswer(kOwnerQuitCode, "the owner cannot quit");
  messages_->groups().RemoveMember(group_id, user);
  // The list is read after the removal and holds only those who remain; the one who quit appears
  // as operator and target.
  Emit("quit", group_id, user, {user}, messages_->groups().Members(group_id));
  return GroupAnswer(0, "");
}

SsoAnswer GroupService::OnInvite(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> request = ServiceInner(body);
  if (!request) return ServiceBadRequest();
  const std::string group_id = request->Text(1);
  TestGroupTable& groups = messages_->groups();
  if (!groups.HasGroup(group_id)) return GroupAnswer(kNotFoundCode, "group not found");
  if (!groups.IsMember(group_id, user)) return GroupAnswer(kPermissionCode, "only members may invite");
  PbWireWriter answer;
  answer.Bytes(1, group_id);
  std::vector<std::string> added;
  // Each invitee gets its own result, so one failure does not stop the rest. With a new user, a
  // member and an unknown ID the results are 1, 2 and 0, and the event has one target. A new user
  // listed twice gets 1, then 2, as the first pass has already added them.
  for (const PbWireReader& invited : request->Messages(2)) {
    const uint64_t tiny_id = invited.Number(1);
    std::shared_ptr<const TestUser> found = service_->users().FindByTinyId(tiny_id);
    uint32_t result = kAdded;
    if (found == nullptr) {
      result = kUnknownUser;
    } else if (groups.IsMember(group_id, found->user_id)) {
      result = kAlreadyMember;
    } else if (InviteOption(group_id) == kInviteNeedsApproval && WaitsForApproval(group_id, user, found->user_id)) {
      // Reached only when the group's option asks for approval and the handler returned true; the
      // handler is not asked about unknown users or existing members.
      result = kPendingApproval;
    } else {
      groups.AddMember(group_id, found->user_id);
      contacts_->JoinGroup(found->user_id, group_id, groups.Type(group_id));
    }
    PbWireWriter item;
    item.Varint(1, tiny_id);
    item.Varint(2, result);
    answer.Message(2, item);
    // The result stays kAdded only where a user was found, so the pointer is valid here.
    if (result == kAdded) added.push_back(found->user_id);
  }
  // One event covers the whole request, and none is sent when nobody was added.
  if (!added.empty()) Emit("invite", group_id, user, added, groups.Members(group_id));
  return GroupAnswer(0, "", &answer);
}

SsoAnswer GroupService::OnRemove(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> request = ServiceInner(body);
  if (!request) return ServiceBadRequest();
  const std::string group_id = request->Text(1);
  TestGroupTable& groups = messages_->groups();
  if (!groups.HasGroup(group_id)) return GroupAnswer(kNotFoundCode, "group not found");
  if (!IsAdministrator(group_id, user)) return GroupAnswer(kPermissionCode, "only administrators may remove members");
  const std::string owner = OwnerOf(group_id);
  std::vector<std::string> removed;
  for (uint64_t tiny_id : request->Numbers(2)) {
    std::shared_ptr<const TestUser> found = service_->users().FindByTinyId(tiny_id);
    // Unknown IDs and the owner are passed over without an error, so the answer is 0 even if
    // nobody was removed.
    if (found == nullptr || found->user_id == owner) continue;
    // Checked before the removal, so the event names only real members. An ID listed twice is
    // reported once, since the second pass no longer finds it in the group.
    if (groups.IsMember(group_id, found->user_id)) removed.push_back(found->user_id);
    groups.RemoveMember(group_id, found->user_id);
  }
  if (!removed.empty()) Emit("remove", group_id, user, removed, groups.Members(group_id));
  return GroupAnswer(0, "");
}

void GroupService::SetName(const std::string& group_id, const std::string& name) {
  // The name lives in the group table, so mutex_ is not needed here.
  messages_->groups().SetName(group_id, name);
}

std::string GroupService::NameOf(const std::string& group_id) const { return messages_->groups().Name(group_id); }

void GroupService::Count(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Adds an empty group list for each request, so the length of the vector is the request count.
  asked_[command].emplace_back();
  current_command_ = command;
}

void GroupService::RecordGroups(std::vector<std::string> groups) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Fills the entry that Count made for the request being handled, so it must run within a handler
  // that Register called. It relies on requests being handled one at a time, since
  // current_command_ holds a single command.
  asked_[current_command_].back() = std::move(groups);
}

size_t GroupService::Requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = asked_.find(command);
  // Refused and held requests are included, since counting comes first.
  return found != asked_.end() ? found->second.size() : 0;
}

std::vector<std::vector<std::string>> GroupService::AskedGroups(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = asked_.find(command);
  // One list per request, in order; a request that recorded no groups shows up as an empty list.
  return found != asked_.end() ? found->second : std::vector<std::vector<std::string>>();
}

SsoAnswer GroupService::OnModify(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return ServiceBadRequest();
  const std::string group_id = request.Text(1);
  if (!messages_->groups().HasGroup(group_id)) return GroupAnswer(kNotFoundCode, "group not found");
  if (!IsAdministrator(group_id, user)) return GroupAnswer(kPermissionCode, "only administrators may change the group");
  // Without this message nothing changes and the answer is still a success.
  std::optional<PbWireReader> change = request.Message(2);
  if (change && change->Has(1)) SetName(group_id, change->Text(1));
  // The invite option is field 12 in a change but field 14 in a creation. Changing it alone sends
  // no event, as only texts are reported.
  if (change && change->Has(12)) {
    std::lock_guard<std::mutex> lock(mutex_);
    invite_options_[group_id] = static_cast<uint32_t>(change->Number(12));
  }
  std::map<uint32_t, std::string> texts;
  // Collects fields 1 to 4 under their request numbers, which GroupNotifyService then reorders for
  // its tip. A field sent as empty text is kept, as it was still sent. Of these, only the name is
  // stored; the others just travel in the event.
  for (uint32_t field = 1; change && field <= 4; ++field) {
    if (change->Has(field)) texts[field] = change->Text(field);
  }
  if (!texts.empty()) Emit("modify", group_id, user, {}, messages_->groups().Members(group_id), std::move(texts));
  return IDAnswer(group_id);
}

SsoAnswer GroupService::OnChangeOwner(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return ServiceBadRequest();
  const std::string group_id = request.Text(1);
  if (!messages_->groups().HasGroup(group_id)) return GroupAnswer(kNotFoundCode, "group not found");
  if (OwnerOf(group_id) != user) return GroupAnswer(kPermissionCode, "only the owner may hand the group over");
  std::shared_ptr<const TestUser> owner = service_->users().FindByTinyId(request.Number(2));
  // The new owner must be a known user and already in the group; otherwise the owner stays as it
  // was.
  if (owner == nullptr || !messages_->groups().IsMember(group_id, owner->user_id)) {
    return GroupAnswer(kNotMemberCode, "the new owner is not a member");
  }
  SetOwner(group_id, owner->user_id);
  // The operator is the former owner and the single target the new one; the listener reads that
  // first target.
  Emit("owner", group_id, user, {owner->user_id}, messages_->groups().Members(group_id));
  return IDAnswer(group_id);
}

// The asking user's own part of a group record, shared by OnList and OnInfo: how far they have
// read, and their role, where 400 marks the owner.
PbWireWriter GroupService::SelfRecord(const std::string& user, const std::string& group_id) const {
  PbWireWriter self;
  self.Varint(4, contacts_->GroupReadSequence(user, group_id));
  self.Varint(5, OwnerOf(group_id) == user ? 400 : 200);
  return self;
}

SsoAnswer GroupService::OnList(const std::string& user, const std::string& body, bool communities) {
  std::optional<PbWireReader> request = ServiceInner(body);
  if (!request) return ServiceBadRequest();
  const uint64_t offset = request->Number(10);
  uint64_t count = request->Number(2);
  const uint32_t page_size = list_page_size_.load();
  // A set page size only lowers what the client asked for; 0 sets no limit.
  if (page_size != 0 && page_size < count) count = page_size;
  // A page of zero groups would never advance the index, so the request is refused.
  if (count == 0) return ServiceBadRequest();
  std::vector<std::string> mine;
  for (const std::string& group_id : messages_->groups().GroupsOf(user)) {
    // A community's topics are groups of the table only so that messages
    // reach them: they are never listed as joined groups.
    if (group_id.find("@TOPIC#_") != std::string::npos) continue;
    // rfind from position 0 tests for the prefix only. Comparing the result with the flag keeps
    // communities in one list and other groups in the other.
    if ((group_id.rfind("@QRV#_", 0) == 0) == communities) mine.push_back(group_id);
  }
  PbWireWriter page;
  // The offset is an index into the filtered list. With five groups and a count of 3, the first
  // page ends at index 3 and the second at 5. An offset past the end gives an empty page marked as
  // finished.
  uint64_t index = offset;
  for (; index < mine.size() && index < offset + count; ++index) {
    const std::string& group_id = mine[index];
    PbWireWriter group;
    group.Bytes(1, group_id);
    group.Bytes(2, NameOf(group_id));
    std::shared_ptr<const TestUser> owner = service_->users().FindByUserId(OwnerOf(group_id));
    // Left out when the owner is unknown, rather than sent as 0.
    if (owner != nullptr) group.Varint(4, owner->tiny_id);
    group.Varint(7, messages_->store().GroupLatestSequence(group_id) + 1);
    group.Varint(10, messages_->groups().Members(group_id).size());
    group.Bytes(13, messages_->groups().Type(group_id));
    group.Message(20, SelfRecord(user, group_id));
    page.Message(1, group);
  }
  // Field 3 is 1 once the list is used up; field 4 is the offset to ask for next.
  page.Varint(3, index >= mine.size() ? 1 : 0);
  page.Varint(4, index);
  return GroupAnswer(0, "", &page);
}

SsoAnswer GroupService::OnInfo(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return ServiceBadRequest();
  // Only requests with 48 in field 1 are always answered here. Others go to the member handler
  // with the whole unparsed body; if none is set, they are treated as group requests too.
  if (outer.Number(1) != 48) {
    MemberRequestHandler member_handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      member_handler = member_handler_;
    }
    if (member_handler) return member_handler(user, body);
  }
  std::optional<PbWireReader> request = outer.Message(10);
  if (!request) return ServiceBadRequest();
  const std::vector<std::string> ids = request->Texts(1);
  // Recorded only after the hand-over above, so a member request leaves its entry in AskedGroups
  // empty.
  RecordGroups(ids);
  TestGroupTable& groups = messages_->groups();
  PbWireWriter answer;
  for (const std::string& group_id : ids) {
    PbWireWriter group;
    group.Bytes(1, group_id);
    PbWireWriter entry;
    // Every requested ID gets an entry in the order asked. A group that cannot be shown carries
    // its own code and text there, while the answer as a whole stays 0.
    if (!groups.HasGroup(group_id)) {
      group.Varint(2, kNotFoundCode);
      group.Bytes(18, "group not found");
    } else if (!groups.IsMember(group_id, user)) {
      // Full information is for members only.
      group.Varint(2, kFullInfoRefusedCode);
      group.Bytes(18, "not a member");
    } else {
      group.Bytes(3, NameOf(group_id));
      std::shared_ptr<const TestUser> owner = service_->users().FindByUserId(OwnerOf(group_id));
      if (owner != nullptr) group.Varint(5, owner->tiny_id);
      group.Varint(8, messages_->store().GroupLatestSequence(group_id) + 1);
      group.Varint(11, groups.Members(group_id).size());
      group.Bytes(17, groups.Type(group_id));
      entry.Message(2, SelfRecord(user, group_id));
    }
    // Written after the user's own record in field 2; protobuf readers accept fields in any order.
    entry.Message(1, group);
    answer.Message(1, entry);
  }
  return GroupAnswer(0, "", &answer, 11);
}

// The user is not looked at, so non-members get this information too, and there is no record of
// their own role or read position.
SsoAnswer GroupService::OnPublicInfo(const std::string&, const std::string& body) {
  std::optional<PbWireReader> request = ServiceInner(body);
  if (!request) return ServiceBadRequest();
  TestGroupTable& groups = messages_->groups();
  PbWireWriter answer;
  RecordGroups(request->Texts(1));
  for (const std::string& group_id : request->Texts(1)) {
    PbWireWriter group;
    group.Bytes(1, group_id);
    if (!groups.HasGroup(group_id)) {
      // The error is a nested message here, unlike in OnInfo, where the code and text sit directly
      // in the group as fields 2 and 18.
      PbWireWriter status;
      status.Varint(1, kNotFoundCode);
      status.Bytes(2, "group not found");
      group.Message(127, status);
    } else {
      group.Bytes(2, NameOf(group_id));
      group.Bytes(3, groups.Type(group_id));
      std::shared_ptr<const TestUser> owner = service_->users().FindByUserId(OwnerOf(group_id));
      if (owner != nullptr) group.Varint(5, owner->tiny_id);
      group.Varint(6, groups.Members(group_id).size());
    }
    answer.Message(1, group);
  }
  return GroupAnswer(0, "", &answer);
}

}  // namespace nerova::testing
