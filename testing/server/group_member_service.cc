/*
 * Lists group members, looks them up by tiny ID, changes them and counts those online. Requests
 * come in two ways: through handlers registered on TestService, whose answers can be held back,
 * and through a callback given to GroupService, which calls OnGetGroupInfo directly. Membership is
 * read from the group table and roles from GroupService, while name cards, mute times and custom
 * fields live here per group and user. mutex_ guards that state and is released before calling
 * into GroupService or answering held requests.
 */
#include "testing/server/group_member_service.h"

#include <algorithm>
#include <optional>

#include "testing/server/group_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_group_table.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// These are the values sent in field 5 of a member and accepted in field 3 of a role change.
constexpr uint32_t kOwner = 400;
constexpr uint32_t kAdministrator = 300;
constexpr uint32_t kMember = 200;

// Modification bits of a member change.
constexpr uint32_t kReceiveOptionBit = 0x1;
constexpr uint32_t kRoleBit = 0x2;
constexpr uint32_t kShutupBit = 0x4;
constexpr uint32_t kNameCardBit = 0x8;
constexpr uint32_t kCustomBit = 0x10;

// A refusal carries the result message alone. A success adds its payload under the field number
// that its kind of answer uses, such as 4 for a list and 7 for an info request.
SsoAnswer MemberAnswer(uint32_t code, const std::string& text, const PbWireWriter* payload = nullptr,
                       uint32_t payload_field = 0) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(1, result);
  if (payload != nullptr) answer.Message(payload_field, *payload);
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer MemberBadRequest() { return MemberAnswer(GroupMemberService::kBadRequestCode, "bad request"); }

// The roles a list request's role filter keeps (empty: all).
std::set<uint32_t> RolesOf(const PbWireReader& fields) {
  // Flags 1 and 2 set give {400, 300}. Flag 4 overrides the others by emptying the set, which the
  // caller reads as no filter. A request that sets none of the flags ends up the same way.
  std::optional<PbWireReader> roles = fields.Message(3);
  if (!roles) return {};
  std::set<uint32_t> kept;
  if (roles->Number(1) == 1) kept.insert(kOwner);
  if (roles->Number(2) == 1) kept.insert(kAdministrator);
  if (roles->Number(3) == 1) kept.insert(kMember);
  if (roles->Number(4) == 1) kept = {};
  return kept;
}

}  // namespace

GroupMemberService::GroupMemberService(TestService* service, TestGroupTable* groups, GroupService* operations)
    : service_(service), groups_(groups), operations_(operations) {
  // Member requests that arrive at a command owned by GroupService reach OnGetGroupInfo through
  // this callback. They bypass the handlers made by Register, so Hold doesn't delay them here.
  operations_->SetMemberRequestHandler(
      [this](const std::string& user, const std::string& body) { return OnGetGroupInfo(user, body); });
  Register("group_open_tcp_svc.get_group_info", &GroupMemberService::OnListCommand);
  // Both prefixes lead to the same methods, so a request is treated alike under either name.
  for (const char* prefix : {"group_open_svc.", "million_group_open_svc."}) {
    Register(std::string(prefix) + "modify_group_member_info", &GroupMemberService::OnModify);
    Register(std::string(prefix) + "get_online_member_num", &GroupMemberService::OnOnline);
  }
}

// The callback and the handlers capture this, so they are removed first. Hold(false) comes last to
// answer the requests still held, which would otherwise go without a reply.
GroupMemberService::~GroupMemberService() {
  operations_->SetMemberRequestHandler(nullptr);
  for (const std::string& command : commands_) service_->UnregisterHandler(command.c_str());
  Hold(false);
}

// The answer is worked out before the hold is looked at, so a held request has already taken
// effect; just its reply is late. It must also run without mutex_, because the On methods lock
// that mutex themselves.
void GroupMemberService::Register(const std::string& command,
                                  SsoAnswer (GroupMemberService::*answer)(const std::string&, const std::string&)) {
  commands_.push_back(command);
  service_->RegisterHandler(command.c_str(), [this, answer](SsoRequest& request) -> std::optional<SsoAnswer> {
    const std::string user = UserOf(request);
    SsoAnswer reply =
        user.empty() ? MemberAnswer(kPermissionCode, "unknown user") : (this->*answer)(user, request.body);
    std::lock_guard<std::mutex> lock(mutex_);
    if (hold_) {
      // Returning nullopt means no reply now; the stored responder delivers it later, from
      // Hold(false).
      held_.emplace_back(request.responder, std::move(reply));
      return std::nullopt;
    }
    return reply;
  });
}

// Holding again while answers are waiting keeps them. Releasing swaps them out under the lock and
// sends them afterwards in their order of arrival, so a responder that leads back into this class
// doesn't meet a locked mutex.
void GroupMemberService::Hold(bool hold) {
  std::vector<std::pair<SsoResponder, SsoAnswer>> release;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = hold;
    if (!hold) release.swap(held_);
  }
  for (const auto& [responder, answer] : release) responder.Answer(answer);
}

size_t GroupMemberService::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_.size();
}

// An empty string stands for an unknown user, which Register turns into a permission answer.
std::string GroupMemberService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

void GroupMemberService::SetPageSize(uint32_t page_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  page_size_ = page_size;
}

// Being online belongs to the user, not to a group, so one call affects each group the user is in.
void GroupMemberService::SetOnline(const std::string& user_id, bool online) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (online) {
    online_.insert(user_id);
  } else {
    online_.erase(user_id);
  }
}

// The entry is created if needed, without checking that the group or the user exists.
void GroupMemberService::SetNameCard(const std::string& group_id, const std::string& user_id,
                                     const std::string& name_card) {
  std::lock_guard<std::mutex> lock(mutex_);
  members_[{group_id, user_id}].name_card = name_card;
}

// No entry and an empty name card look the same to the caller.
std::string GroupMemberService::NameCard(const std::string& group_id, const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = members_.find({group_id, user_id});
  return found != members_.end() ? found->second.name_card : std::string();
}

uint32_t GroupMemberService::ShutupTime(const std::string& group_id, const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = members_.find({group_id, user_id});
  return found != members_.end() ? found->second.shutup_time : 0;
}

std::map<std::string, std::string> GroupMemberService::CustomInfo(const std::string& group_id,
                                                                  const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = members_.find({group_id, user_id});
  return found != members_.end() ? found->second.custom_info : std::map<std::string, std::string>();
}

// The number counts from the requests already seen. After 3 info requests, a number of 2 sets the
// limit to 5, so the fourth is answered and the fifth and later ones are refused. A code of 0 ends
// the refusals.
void GroupMemberService::RefuseInfoFrom(uint32_t number, uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_info_from_ = code == 0 ? 0 : info_seen_ + number;
  refuse_info_code_ = code;
}

// The kinds are "list", "info", "modify" and "online", not command names, so requests under
// different prefixes share a count. Refused ones are included once their method has been entered.
size_t GroupMemberService::Requests(const std::string& kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = requests_.find(kind);
  return found != requests_.end() ? found->second : 0;
}

std::vector<std::vector<uint64_t>> GroupMemberService::InfoBatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return info_batches_;
}

void GroupMemberService::Count(const std::string& kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_[kind];
}

// Returns 0 when access is granted, so callers can test the result directly and pass any other
// value on as the answer's code. The group is checked first to keep "not found" apart from "not a
// member".
uint32_t GroupMemberService::CheckMember(const std::string& group_id, const std::string& user) const {
  if (!groups_->HasGroup(group_id)) return kNotFoundCode;
  return groups_->IsMember(group_id, user) ? 0 : kNotMemberCode;
}

// Ownership is tested first and so wins over an administrator entry. Anybody else comes out as a
// plain member, even a user outside the group, so callers establish membership beforehand.
uint32_t GroupMemberService::RoleOf(const std::string& group_id, const std::string& user_id) const {
  if (operations_->OwnerOf(group_id) == user_id) return kOwner;
  return operations_->IsAdministrator(group_id, user_id) ? kAdministrator : kMember;
}

// The member's data is copied under the lock and written after it, so RoleOf calls GroupService
// without mutex_ held. A member with no entry is written with default values.
void GroupMemberService::WriteMember(const std::string& group_id, const std::string& user_id, bool with_online,
                                     PbWireWriter* out) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  if (user == nullptr) return;
  Member member;
  bool online = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = members_.find({group_id, user_id});
    if (found != members_.end()) member = found->second;
    online = online_.count(user_id) != 0;
  }
  out->Varint(1, user->tiny_id);
  out->Varint(5, RoleOf(group_id, user_id));
  out->Varint(6, member.shutup_time);
  out->Bytes(8, member.name_card);
  // Offline is written as 2 rather than 0. Info answers leave the field out altogether.
  if (with_online) out->Varint(9, online ? 1 : 2);
  for (const auto& [key, value] : member.custom_info) {
    PbWireWriter entry;
    entry.Bytes(1, key);
    entry.Bytes(2, value);
    out->Message(40, entry);
  }
}

// The number in field 1 and the matching submessage must both be there: 2 with field 3 for a list,
// 16 with field 6 for an info request. Any other pairing is a bad request.
SsoAnswer GroupMemberService::OnGetGroupInfo(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return MemberBadRequest();
  if (std::optional<PbWireReader> list = outer.Message(3); list && outer.Number(1) == 2) return OnList(user, *list);
  if (std::optional<PbWireReader> info = outer.Message(6); info && outer.Number(1) == 16) return OnInfo(user, *info);
  return MemberBadRequest();
}

SsoAnswer GroupMemberService::OnListCommand(const std::string& user, const std::string& body) {
  return OnGetGroupInfo(user, body);
}

SsoAnswer GroupMemberService::OnList(const std::string& user, const PbWireReader& request) {
  Count("list");
  const std::string group_id = request.Text(1);
  if (const uint32_t refused = CheckMember(group_id, user)) return MemberAnswer(refused, "not a member");
  std::optional<PbWireReader> fields = request.Message(2);
  if (!fields) return MemberBadRequest();
  const std::set<uint32_t> roles = RolesOf(*fields);
  std::vector<std::string> members;
  // Filtering comes before paging, so the start index counts the members kept by the filter. A
  // client must therefore send the same filter for each page.
  for (const std::string& member : groups_->Members(group_id)) {
    if (roles.empty() || roles.count(RoleOf(group_id, member)) != 0) members.push_back(member);
  }
  uint32_t page_size = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    page_size = page_size_;
  }
  const uint64_t start = fields->Number(1);
  // With 5 members kept and a page size of 2, start 0 ends at 2 and reports 2 as the next start.
  // Start 4 ends at 5 and reports 0, meaning no more. A start of 9 also ends at 5, so the loop
  // doesn't run.
  const uint64_t end = std::min<uint64_t>(members.size(), start + page_size);
  PbWireWriter page;
  page.Bytes(1, group_id);
  page.Varint(2, end < members.size() ? end : 0);
  for (uint64_t index = start; index < end; ++index) {
    PbWireWriter member;
    WriteMember(group_id, members[index], true, &member);
    page.Message(3, member);
  }
  return MemberAnswer(0, "", &page, 4);
}

SsoAnswer GroupMemberService::OnInfo(const std::string& user, const PbWireReader& request) {
  Count("info");
  const std::vector<uint64_t> tiny_ids = request.Numbers(2);
  {
    // The batch is recorded before access is checked, so InfoBatches also shows requests that were
    // refused. Recording, counting and comparing with the limit share one lock, so each request is
    // judged by its own number.
    std::lock_guard<std::mutex> lock(mutex_);
    info_batches_.push_back(tiny_ids);
    ++info_seen_;
    if (refuse_info_from_ != 0 && info_seen_ >= refuse_info_from_) {
      return MemberAnswer(refuse_info_code_, "refused");
    }
  }
  const std::string group_id = request.Text(1);
  if (const uint32_t refused = CheckMember(group_id, user)) return MemberAnswer(refused, "not a member");
  PbWireWriter answer;
  answer.Bytes(1, group_id);
  for (uint64_t tiny_id : tiny_ids) {
    std::shared_ptr<const TestUser> found = service_->users().FindByTinyId(tiny_id);
    // Unknown users and those outside the group are dropped without an error, so the answer may
    // list fewer members than were asked for.
    if (found == nullptr || !groups_->IsMember(group_id, found->user_id)) continue;
    PbWireWriter member;
    WriteMember(group_id, found->user_id, false, &member);
    answer.Message(2, member);
  }
  return MemberAnswer(0, "", &answer, 7);
}

// Each permission is checked before anything is changed, so a request that combines several
// changes and fails on one leaves the member as it was. A single forbidden field refuses the whole
// request.
SsoAnswer GroupMemberService::OnModify(const std::string& user, const std::string& body) {
  Count("modify");
  PbWireReader outer;
  if (!outer.Parse(body)) return MemberBadRequest();
  std::optional<PbWireReader> request = outer.Message(2);
  if (!request) return MemberBadRequest();
  // A topic's member is changed in its community.
  const std::string group_id = request->Text(1);
  std::optional<PbWireReader> change = request->Message(2);
  if (!change) return MemberBadRequest();
  if (const uint32_t refused = CheckMember(group_id, user)) return MemberAnswer(refused, "not a member");
  std::shared_ptr<const TestUser> target = service_->users().FindByTinyId(change->Number(1));
  if (target == nullptr || !groups_->IsMember(group_id, target->user_id)) {
    return MemberAnswer(kNotMemberCode, "the member is not in the group");
  }
  // The presence of a field marks a change, not its value. A mute time of 0 or an empty name card
  // is therefore a real change, while an absent field leaves the stored value alone.
  uint32_t flags = 0;
  if (change->Has(2)) flags |= kReceiveOptionBit;
  if (change->Has(3)) flags |= kRoleBit;
  if (change->Has(4)) flags |= kShutupBit;
  if (change->Has(5)) flags |= kNameCardBit;
  if (change->Has(40)) flags |= kCustomBit;
  const bool self = target->user_id == user;
  // Both roles are read before any role change below, so the whole request is judged by the roles
  // held when it arrived. An administrator acting on another administrator fails: 300 over 300
  // doesn't count as over the target.
  const uint32_t actor_role = RoleOf(group_id, user);
  const uint32_t target_role = RoleOf(group_id, target->user_id);
  // Over others: the owner over everyone, an administrator over members.
  const bool over_target = actor_role == kOwner || (actor_role == kAdministrator && target_role == kMember);
  // Unlike the name card and custom fields, the receive option is closed even to the owner when
  // the target is someone else.
  if ((flags & kReceiveOptionBit) && !self) return MemberAnswer(kPermissionCode, "only the member itself");
  if ((flags & (kNameCardBit | kCustomBit)) && !self && !over_target) {
    return MemberAnswer(kPermissionCode, "only administrators may change other members");
  }
  // Nobody may mute themselves, the owner included.
  if ((flags & kShutupBit) && (self || !over_target)) {
    return MemberAnswer(kPermissionCode, "only administrators may mute members");
  }
  if (flags & kRoleBit) {
    const uint64_t role = change->Number(3);
    // An owner can't change their own role, and 400 isn't accepted as a new role, so ownership
    // can't be moved or given up this way.
    if (actor_role != kOwner || self) return MemberAnswer(kPermissionCode, "only the owner may change roles");
    if (role != kAdministrator && role != kMember) return MemberAnswer(kBadRequestCode, "invalid role");
    if (role == kAdministrator) {
      operations_->AddAdministrator(group_id, target->user_id);
    } else {
      operations_->RemoveAdministrator(group_id, target->user_id);
    }
  }
  // The lock is taken only here because the role lookups and changes above call into GroupService.
  // From here on nothing can be refused.
  std::lock_guard<std::mutex> lock(mutex_);
  Member& member = members_[{group_id, target->user_id}];
  if (flags & kReceiveOptionBit) member.receive_option = static_cast<int32_t>(change->Number(2));
  if (flags & kShutupBit) member.shutup_time = static_cast<uint32_t>(change->Number(4));
  if (flags & kNameCardBit) member.name_card = change->Text(5);
  if (flags & kCustomBit) {
    // Custom fields are merged key by key: keys not named in the request stay, and a key given
    // twice keeps its last value. An empty value is stored, not treated as a removal.
    for (const PbWireReader& entry : change->Messages(40)) member.custom_info[entry.Text(1)] = entry.Text(2);
  }
  return MemberAnswer(0, "");
}

SsoAnswer GroupMemberService::OnOnline(const std::string& user, const std::string& body) {
  Count("online");
  PbWireReader request;
  if (!request.Parse(body)) return MemberBadRequest();
  const std::string group_id = request.Text(1);
  // Chat rooms are handed over before the membership check, with the body untouched, so their own
  // service decides on access and on the count. The request has already been counted here as
  // "online". Without that callback, a chat room is handled like any other group.
  if (chat_room_online_count_ && groups_->Type(group_id) == "AVChatRoom") return chat_room_online_count_(user, body);
  if (const uint32_t refused = CheckMember(group_id, user)) return MemberAnswer(refused, "not a member");
  uint64_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Adds 1 for each member marked by SetOnline, so users who are online but outside the group
    // don't count.
    for (const std::string& member : groups_->Members(group_id)) count += online_.count(member);
  }
  PbWireWriter answer;
  answer.Varint(1, count);
  return MemberAnswer(0, "", &answer, 2);
}

}  // namespace nerova::testing
