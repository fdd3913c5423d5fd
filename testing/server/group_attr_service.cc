/*
 * Answers the counter commands and holds the plumbing that the other commands of GroupAttrService
 * share. The constructor binds command names to member functions through Register, whose wrapper
 * counts the request, resolves the caller and only then runs the handler. A counter change is
 * parsed, checked for membership and applied under mutex_; the new sequence and the touched values
 * are copied out, and PushTips sends them to the members once the lock is released. The destructor
 * undoes the bindings, so the TestService and GroupService given to the constructor must outlive
 * this object.
 */
#include "testing/server/group_attr_service.h"

#include <atomic>
#include <ctime>
#include <optional>

#include "testing/server/group_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_message.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

constexpr uint32_t kGroupTipsSubType = 20;
// Values for field 1 of a pushed counter change. One notice covers a whole request, so it carries
// a single operation even when several keys were touched.
constexpr uint32_t kCounterUpdate = 0;
constexpr uint32_t kCounterDelete = 1;
constexpr uint32_t kCounterCreate = 2;

// The repeated {1 key, 2 value} items of |field|.
void WriteCounters(PbWireWriter* out, uint32_t field, const std::map<std::string, int64_t>& counters) {
  for (const auto& [key, value] : counters) {
    PbWireWriter item;
    item.Bytes(1, key);
    // The cast keeps the bits of a negative counter: -3 is written as 2^64 - 3, and casting back
    // to int64_t restores it.
    item.Varint(2, static_cast<uint64_t>(value));
    out->Message(field, item);
  }
}

}  // namespace

// The code travels inside the body, in field 1; the SsoAnswer's own leading fields stay 0 and
// empty even when the command is refused.
SsoAnswer GroupResultAnswer(uint32_t code, const std::string& text) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(1, result);
  return SsoAnswer{0, "", answer.Take()};
}

GroupAttrService::GroupAttrService(TestService* service, MessageService* messages, MessagePushService* pushes,
                                   GroupService* groups, RecentContactService* contacts)
    : service_(service), messages_(messages), pushes_(pushes), groups_(groups), contacts_(contacts) {
  // Both prefixes lead to the same handlers and the same counters_ map, so the form of the command
  // does not separate the data; only the group ID does.
  for (const char* prefix : {"group_open_svc.", "million_group_open_svc."}) {
    Register(std::string(prefix) + "get_group_counter", &GroupAttrService::OnGetCounters);
    Register(std::string(prefix) + "update_group_counter", &GroupAttrService::OnUpdateCounters);
    Register(std::string(prefix) + "delete_group_counter", &GroupAttrService::OnDeleteCounters);
    Register(std::string(prefix) + "set_group_attr", &GroupAttrService::OnSetAttributes);
    Register(std::string(prefix) + "delete_group_attr", &GroupAttrService::OnDeleteAttributes);
  }
  Register("group_open_attr_svc.get_group_attr", &GroupAttrService::OnGetAttributes);
  // The application handlers use groups_ without a null check, so their commands must stay
  // unregistered when it is null.
  if (groups_ == nullptr) return;
  Register("group_open_svc.get_pendency", &GroupAttrService::OnNormalApplications);
  Register("million_group_open_svc.get_pendency", &GroupAttrService::OnCommunityApplications);
  for (const char* prefix : {"group_open_svc.", "million_group_open_svc."}) {
    Register(std::string(prefix) + "report_pendency", &GroupAttrService::OnReportApplications);
    Register(std::string(prefix) + "handle_apply_join_group_request", &GroupAttrService::OnHandleJoinApplication);
    Register(std::string(prefix) + "handle_invite_join_group_request", &GroupAttrService::OnHandleInviteeAnswer);
    Register(std::string(prefix) + "handle_invite_join_permission_group", &GroupAttrService::OnHandleAdminAnswer);
  }
  // Both lambdas hold a bare this, which is why the destructor has to clear them.
  groups_->SetJoinApplicationHandler(
      [this](const std::string& group_id, const std::string& user, const std::string& text) {
        AddJoinApplication(group_id, user, text);
      });
  groups_->SetInvitationHandler(
      [this](const std::string& group_id, const std::string& inviter, const std::string& invitee) {
        return AddInvitation(group_id, inviter, invitee);
      });
  Register("million_group_open_svc.get_group_attr", &GroupAttrService::OnGetAttributes);
}

// Detaches the callbacks that point at this object, first from GroupService and then from the
// TestService, using the names Register collected in commands_.
GroupAttrService::~GroupAttrService() {
  if (groups_ != nullptr) {
    groups_->SetJoinApplicationHandler(nullptr);
    groups_->SetInvitationHandler(nullptr);
  }
  for (const std::string& command : commands_) service_->UnregisterHandler(command.c_str());
}

void GroupAttrService::Register(const std::string& command, Handler handler) {
  commands_.push_back(command);
  // The lambda copies command and handler because it outlives this call; this is captured as a
  // plain pointer.
  service_->RegisterHandler(command.c_str(), [this, command, handler](SsoRequest& request) {
    {
      // The lock covers the count alone. The handlers lock mutex_ themselves, and std::mutex is
      // not recursive, so holding it across the call below would deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[command];
    }
    std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
    // The request has already been counted here, so Requests() includes those from unknown users.
    if (user == nullptr) return std::optional<SsoAnswer>(GroupResultAnswer(kBadRequestCode, "unknown user"));
    return std::optional<SsoAnswer>((this->*handler)(user->user_id, request.body));
  });
}

size_t GroupAttrService::Requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = requests_.find(command);
  return found != requests_.end() ? found->second : 0;
}

// Existence is tested first, so a missing group gives kNotFoundCode rather than kNotMemberCode.
// Callers use the result directly as a condition, which relies on 0 meaning success.
uint32_t GroupAttrService::MemberCheck(const std::string& group_id, const std::string& user) const {
  if (!messages_->groups().HasGroup(group_id)) return kNotFoundCode;
  return messages_->groups().IsMember(group_id, user) ? 0 : kNotMemberCode;
}

// Wraps the content as field 2 of a group message body and pushes one identical notice to each
// member, the acting user included. Does not take mutex_; callers have released it by then.
void GroupAttrService::PushTips(const std::string& group_id, const std::string& user, const PbWireWriter& content) {
  if (pushes_ == nullptr) return;
  std::shared_ptr<const TestUser> sender = service_->users().FindByUserId(user);
  static std::atomic<uint32_t> next_random{0x6a000000u};
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  TestMessage notice;
  notice.kind = TestMessage::kKindGroup;
  notice.sub_type = kGroupTipsSubType;
  notice.group_id = group_id;
  notice.group_type = messages_->groups().Type(group_id);
  notice.sender_user_id = user;
  notice.sender_tiny_id = sender != nullptr ? sender->tiny_id : 0;
  // The counter is shared by all instances and incremented before use, so notices differ in random
  // and sequence even within the same second.
  notice.random = ++next_random;
  notice.sequence = notice.random;
  notice.server_time = now;
  notice.client_time = now;
  PbWireWriter body;
  body.Bytes(2, content.bytes());
  notice.body = body.Take();
  for (const std::string& member : messages_->groups().Members(group_id)) pushes_->PushNotify(member, notice);
}

// ---- Counters ----

std::map<std::string, int64_t> GroupAttrService::Counters(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = counters_.find(group_id);
  // Looks up with find so that asking about an untouched group yields an empty copy and adds no
  // entry.
  return found != counters_.end() ? found->second.values : std::map<std::string, int64_t>();
}

uint64_t GroupAttrService::CounterSequence(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = counters_.find(group_id);
  return found != counters_.end() ? found->second.sequence : 0;
}

SsoAnswer GroupAttrService::OnGetCounters(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request.Text(1);
  if (uint32_t code = MemberCheck(group_id, user)) return GroupResultAnswer(code, "not a member");
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] creates an empty set for a group without counters, which then answers with no items
  // and sequence 0. The reference is only valid to read while the lock is held, so the answer is
  // built under it.
  const CounterSet& set = counters_[group_id];
  PbWireWriter result;
  result.Varint(1, 0);
  result.Bytes(2, "");
  PbWireWriter answer;
  answer.Message(1, result);
  WriteCounters(&answer, 2, set.values);
  answer.Varint(3, set.sequence);
  return SsoAnswer{0, "", answer.Take()};
}

// Applies the items in order and reports the resulting values, not the amounts sent. A key given
// twice is applied twice but reported once: adding 3 two times to 5 reports 11.
SsoAnswer GroupAttrService::OnUpdateCounters(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request.Text(1);
  if (uint32_t code = MemberCheck(group_id, user)) return GroupResultAnswer(code, "not a member");
  const int64_t mode = static_cast<int64_t>(request.Number(4));
  std::map<std::string, int64_t> changed;
  uint32_t operation = kCounterUpdate;
  uint64_t sequence = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    CounterSet& set = counters_[group_id];
    for (const PbWireReader& item : request.Messages(3)) {
      const std::string key = item.Text(1);
      const int64_t value = static_cast<int64_t>(item.Number(2));
      // Must come before the operator[] below, which inserts the key. One new key marks the whole
      // request as a create.
      if (set.values.count(key) == 0) operation = kCounterCreate;
      int64_t& held = set.values[key];
      // With 5 held and 3 sent, mode 1 gives 8, mode 2 gives 2 and any other mode gives 3. A new
      // key starts from 0, so mode 2 would give -3.
      held = mode == 1 ? held + value : mode == 2 ? held - value : value;
      changed[key] = held;
    }
    // Copied out under the lock so that the notice carries the number of this very change.
    sequence = ++set.sequence;
  }
  PbWireWriter change;
  change.Varint(1, operation);
  WriteCounters(&change, 2, changed);
  change.Varint(3, sequence);
  PbWireWriter tips;
  tips.Varint(1, kCounterTipsType);
  tips.Message(13, change);
  PushTips(group_id, user, tips);
  PbWireWriter result;
  result.Varint(1, 0);
  result.Bytes(2, "");
  PbWireWriter answer;
  answer.Message(1, result);
  WriteCounters(&answer, 2, changed);
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer GroupAttrService::OnDeleteCounters(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return GroupResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request.Text(1);
  if (uint32_t code = MemberCheck(group_id, user)) return GroupResultAnswer(code, "not a member");
  std::map<std::string, int64_t> deleted;
  uint64_t sequence = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    CounterSet& set = counters_[group_id];
    for (const std::string& key : request.Texts(3)) {
      auto found = set.values.find(key);
      if (found == set.values.end()) continue;
      // Saved before the erase, which invalidates the iterator; the notice shows the last value of
      // each deleted counter.
      deleted.insert(*found);
      set.values.erase(found);
    }
    // When no key matched, the command still succeeds, but the sequence stays and nothing is
    // pushed.
    if (deleted.empty()) return GroupResultAnswer(0, "");
    sequence = ++set.sequence;
  }
  PbWireWriter change;
  change.Varint(1, kCounterDelete);
  WriteCounters(&change, 2, deleted);
  change.Varint(3, sequence);
  PbWireWriter tips;
  tips.Varint(1, kCounterTipsType);
  tips.Message(13, change);
  PushTips(group_id, user, tips);
  return GroupResultAnswer(0, "");
}

}  // namespace nerova::testing
