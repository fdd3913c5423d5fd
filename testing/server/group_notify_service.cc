/*
 * Turns each group change reported by GroupService into the messages clients receive. OnEvent
 * chooses by the event's kind, builds a wire body with TipsBody or SystemBody, and wraps it with
 * Notice into a TestMessage. Tips then go to a whole member list through DeliverGroup, system
 * notices to one user through PushNotify. The member lists come from the event itself and are not
 * looked up again, so the result depends on when GroupService read them.
 */
#include "testing/server/group_notify_service.h"

#include <algorithm>
#include <ctime>

#include "testing/server/message_push_service.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

constexpr char kChatRoomType[] = "AVChatRoom";

// The two enums share numbers: 6 is changed information in a tip but a created group in a system
// notice. The message's sub type tells them apart, so a kind must be paired with the matching body
// function.
enum NotifyServiceTipsType : uint32_t { kNotifyServiceTipsJoin = 1, kNotifyServiceTipsQuit = 2, kNotifyServiceTipsKicked = 3, kNotifyServiceTipsInfoChanged = 6 };
enum NotifyServiceSystemType : uint32_t { kNotifyServiceKicked = 4, kNotifyServiceDismissed = 5, kCreated = 6, kInvited = 7 };

PbWireWriter NotifyServiceProfile(uint64_t tiny_id) {
  PbWireWriter profile;
  profile.Varint(1, tiny_id);
  return profile;
}

// Takes the list by value, so the caller's event stays untouched. The order is kept, and a user
// who is not listed changes nothing.
std::vector<std::string> Without(std::vector<std::string> users, const std::string& user) {
  users.erase(std::remove(users.begin(), users.end(), user), users.end());
  return users;
}

}  // namespace

GroupNotifyService::GroupNotifyService(TestService* service, MessagePushService* pushes, GroupService* groups)
    : service_(service), pushes_(pushes), groups_(groups) {
  // The listener captures this, which is why the destructor has to take it away again.
  groups_->SetEventListener([this](const GroupServiceEvent& event) { OnEvent(event); });
}

// Calls into GroupService, so that object must outlive this one.
GroupNotifyService::~GroupNotifyService() { groups_->SetEventListener(nullptr); }

std::string GroupNotifyService::TipsBody(uint32_t type, uint64_t operator_tiny_id,
                                         const std::vector<uint64_t>& targets, uint32_t member_count,
                                         const std::string& info_changes) {
  PbWireWriter content;
  content.Varint(1, type);
  content.Varint(2, operator_tiny_id);
  // Targets are written twice in the same order: for IDs 5 and 9, field 3 repeats as 5, 9 here and
  // field 7 repeats below as one profile for each.
  for (uint64_t target : targets) content.Varint(3, target);
  if (!info_changes.empty()) content.Bytes(4, info_changes);
  content.Message(6, NotifyServiceProfile(operator_tiny_id));
  for (uint64_t target : targets) content.Message(7, NotifyServiceProfile(target));
  content.Varint(8, member_count);
  PbWireWriter body;
  body.Bytes(2, content.bytes());
  return body.Take();
}

std::string GroupNotifyService::SystemBody(uint32_t type, uint64_t operator_tiny_id) {
  PbWireWriter content;
  content.Varint(1, type);
  content.Varint(2, operator_tiny_id);
  // The operator's profile is field 7 here, whereas a tip carries it in field 6.
  content.Message(7, NotifyServiceProfile(operator_tiny_id));
  PbWireWriter body;
  body.Bytes(2, content.bytes());
  return body.Take();
}

std::string GroupNotifyService::InfoChanges(const std::string* name, const std::string* introduction,
                                            const std::string* notification, const std::string* face_url,
                                            uint64_t owner) {
  PbWireWriter changes;
  // A null pointer leaves its field out. A pointer to an empty string is still written, so
  // clearing a text differs from not changing it.
  if (name != nullptr) changes.Bytes(1, *name);
  if (introduction != nullptr) changes.Bytes(2, *introduction);
  if (notification != nullptr) changes.Bytes(3, *notification);
  if (face_url != nullptr) changes.Bytes(4, *face_url);
  if (owner != 0) changes.Varint(5, owner);
  return changes.Take();
}

TestMessage GroupNotifyService::Notice(const std::string& group_id, const std::string& group_type,
                                       const std::string& sender, uint32_t sub_type, const std::string& body) {
  TestMessage message;
  message.kind = TestMessage::kKindGroup;
  message.sub_type = sub_type;
  message.group_id = group_id;
  message.group_type = group_type;
  message.sender_user_id = sender;
  message.sender_tiny_id = sender.empty() ? 0 : TinyID(sender);
  message.sdk_app_id = service_->user().sdk_app_id;
  // The atomic counter gives notices built on different threads different values; the first one
  // gets 0x6e000001.
  message.random = 0x6e000000u + next_random_++;
  message.server_time = static_cast<uint32_t>(std::time(nullptr));
  message.client_time = message.server_time;
  message.body = body;
  return message;
}

void GroupNotifyService::SendTips(const TestMessage& tips, const std::vector<std::string>& members) {
  pushes_->DeliverGroup(tips, members);
}

void GroupNotifyService::SendSystem(const std::string& user_id, const TestMessage& notice) {
  pushes_->PushNotify(user_id, notice);
}

uint64_t GroupNotifyService::TinyID(const std::string& user_id) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  // An unknown user becomes 0 rather than an error, so TinyIDs returns as many entries as it was
  // given.
  return user == nullptr ? 0 : user->tiny_id;
}

std::vector<uint64_t> GroupNotifyService::TinyIDs(const std::vector<std::string>& user_ids) const {
  std::vector<uint64_t> tiny_ids;
  for (const std::string& user_id : user_ids) tiny_ids.push_back(TinyID(user_id));
  return tiny_ids;
}

void GroupNotifyService::OnEvent(const GroupServiceEvent& event) {
  if (event.group_type == kChatRoomType) {
    if (chat_room_listener_) chat_room_listener_(event);
    return;
  }
  const std::string& group = event.group_id;
  const std::string& type = event.group_type;
  const std::string& by = event.operator_user;
  const uint64_t op = TinyID(by);
  // Counts members after the change for joins, quits and removals: when one of three quits, the
  // tip says 2.
  const uint32_t count = static_cast<uint32_t>(event.members.size());
  auto system = [&](const std::string& user, uint32_t kind) {
    SendSystem(user, Notice(group, type, "", kSystemSubType, SystemBody(kind, op)));
  };
  auto tips = [&](uint32_t kind, const std::vector<std::string>& targets, const std::string& changes) {
    SendTips(Notice(group, type, by, kTipsSubType, TipsBody(kind, op, TinyIDs(targets), count, changes)),
             event.members);
  };
  if (event.kind == "create") {
    system(by, kCreated);
    for (const std::string& user : event.targets) system(user, kInvited);
  } else if (event.kind == "dismiss") {
    // GroupService sends this event before it drops the group, so the member list is still
    // complete.
    for (const std::string& user : Without(event.members, by)) system(user, kNotifyServiceDismissed);
  } else if (event.kind == "join") {
    tips(kNotifyServiceTipsJoin, event.targets, {});
  } else if (event.kind == "quit") {
    // No targets are passed: the user who left is named as the operator.
    tips(kNotifyServiceTipsQuit, {}, {});
  } else if (event.kind == "invite") {
    tips(kNotifyServiceTipsJoin, event.targets, {});
    for (const std::string& user : event.targets) system(user, kInvited);
  } else if (event.kind == "remove") {
    // The removed users are no longer in event.members, so this tip misses them and the notice
    // below is what tells them.
    tips(kNotifyServiceTipsKicked, event.targets, {});
    for (const std::string& user : event.targets) system(user, kNotifyServiceKicked);
  } else if (event.kind == "modify") {
    // Points into the event's own map, which lives for the whole call; null means the field was
    // not changed.
    auto text = [&](uint32_t field) {
      auto found = event.texts.find(field);
      return found == event.texts.end() ? nullptr : &found->second;
    };
    // The request's order (name, notification, introduction, face) differs
    // from the tip's (name, introduction, notification, face).
    tips(kNotifyServiceTipsInfoChanged, {}, InfoChanges(text(1), text(3), text(2), text(4), 0));
  } else if (event.kind == "owner") {
    // Needs at least one target; OnChangeOwner passes exactly one.
    tips(kNotifyServiceTipsInfoChanged, {}, InfoChanges(nullptr, nullptr, nullptr, nullptr, TinyID(event.targets.front())));
  }
}

}  // namespace nerova::testing
