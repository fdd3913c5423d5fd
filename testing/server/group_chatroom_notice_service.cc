/*
 * Turns one event of a chat room into a tip in the room's history, pushed system notices, or both.
 * OnEvent picks the kind of tip and its targets, StoreTips translates user IDs to tiny IDs and
 * takes the counts from the event, and TipsBody encodes the result. The finished message is built
 * by GroupNotifyService and added to the message store. Notices to users who lose the room skip
 * the store and go out through GroupNotifyService.
 */
#include "testing/server/group_chatroom_notice_service.h"

#include "testing/server/group_notify_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

enum TipsType : uint32_t { kTipsJoin = 1, kTipsQuit = 2, kTipsKicked = 3, kTipsInfoChanged = 6 };
enum SystemType : uint32_t { kKicked = 4, kDismissed = 5 };

PbWireWriter Profile(uint64_t tiny_id) {
  PbWireWriter profile;
  profile.Varint(1, tiny_id);
  return profile;
}

}  // namespace

GroupChatRoomNoticeService::GroupChatRoomNoticeService(TestService* service, MessageService* messages,
                                                       GroupNotifyService* notices)
    : service_(service), messages_(messages), notices_(notices) {}

// Each target is written twice, as a bare tiny ID in field 3 and as a profile in field 7, in the
// same order. The operator likewise appears in fields 2 and 6.
std::string GroupChatRoomNoticeService::TipsBody(uint32_t type, uint64_t operator_tiny_id,
                                                 const std::vector<uint64_t>& targets, uint32_t member_count,
                                                 uint32_t online_count, const std::string& info_changes) {
  PbWireWriter content;
  content.Varint(1, type);
  content.Varint(2, operator_tiny_id);
  for (uint64_t target : targets) content.Varint(3, target);
  if (!info_changes.empty()) content.Bytes(4, info_changes);
  content.Message(6, Profile(operator_tiny_id));
  for (uint64_t target : targets) content.Message(7, Profile(target));
  content.Varint(8, member_count);
  // Tips about changed group information leave out the online count, as they don't alter who is in
  // the room. The member count in field 8 is written for each type.
  if (type != kTipsInfoChanged) {
    PbWireWriter online;
    online.Varint(1, online_count);
    online.Varint(2, kOnlineCountExpiry);
    content.Message(10, online);
  }
  PbWireWriter body;
  body.Bytes(2, content.bytes());
  return body.Take();
}

// An unknown user yields 0 rather than an error, so a tip is still stored when a user can't be
// found.
uint64_t GroupChatRoomNoticeService::TinyID(const std::string& user_id) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  return user == nullptr ? 0 : user->tiny_id;
}

// The counts come from the event's own member list, not from the group table. An event listing 3
// members writes 3 both in field 8 and as the online count in field 10.
void GroupChatRoomNoticeService::StoreTips(const GroupServiceEvent& event, uint32_t type,
                                           const std::vector<std::string>& targets, const std::string& info_changes) {
  std::vector<uint64_t> tiny_ids;
  for (const std::string& target : targets) tiny_ids.push_back(TinyID(target));
  // Every member of a test room is online: both counts are the members'.
  const uint32_t count = static_cast<uint32_t>(event.members.size());
  const std::string body = TipsBody(type, TinyID(event.operator_user), tiny_ids, count, count, info_changes);
  messages_->store().AddGroupMessage(notices_->Notice(event.group_id, event.group_type, event.operator_user,
                                                      GroupNotifyService::kTipsSubType, body));
}

// An event of a kind not named here leaves no trace.
void GroupChatRoomNoticeService::OnEvent(const GroupServiceEvent& event) {
  const std::string& by = event.operator_user;
  // The notice is built with an empty sender; the operator is named by tiny ID inside the body
  // instead.
  auto system = [&](const std::string& user, uint32_t kind) {
    notices_->SendSystem(user, notices_->Notice(event.group_id, event.group_type, "",
                                                GroupNotifyService::kSystemSubType,
                                                GroupNotifyService::SystemBody(kind, TinyID(by))));
  };
  if (event.kind == "join" || event.kind == "invite") {
    StoreTips(event, kTipsJoin, event.targets, {});
  } else if (event.kind == "quit") {
    // No targets are named, because the operator is the one who quits.
    StoreTips(event, kTipsQuit, {}, {});
  } else if (event.kind == "remove") {
    StoreTips(event, kTipsKicked, event.targets, {});
    for (const std::string& user : event.targets) system(user, kKicked);
  } else if (event.kind == "dismiss") {
    // A dismissal stores no tip, since nobody can poll the room afterwards. The recipients come
    // from the event, and the operator is left out.
    for (const std::string& user : event.members) {
      if (user != by) system(user, kDismissed);
    }
  } else if (event.kind == "modify") {
    // Returns null for a field the event doesn't carry, so that "not changed" stays distinct from
    // "changed to an empty text". The pointer leads into event.texts and is good only while the
    // event lives.
    auto text = [&](uint32_t field) {
      auto found = event.texts.find(field);
      return found == event.texts.end() ? nullptr : &found->second;
    };
    // The request's order (name, notification, introduction, face) differs
    // from the tip's (name, introduction, notification, face).
    StoreTips(event, kTipsInfoChanged, {}, GroupNotifyService::InfoChanges(text(1), text(3), text(2), text(4), 0));
  } else if (event.kind == "owner") {
    // An "owner" event must carry at least one target, the new owner, as front() is undefined on
    // an empty list.
    StoreTips(event, kTipsInfoChanged, {},
              GroupNotifyService::InfoChanges(nullptr, nullptr, nullptr, nullptr, TinyID(event.targets.front())));
  }
}

}  // namespace nerova::testing
