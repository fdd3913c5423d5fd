/*
 * Answers requests to revoke a C2C or group message, marks the message in the message store and
 * pushes a notify about it. Both handlers take the same path: identify the user from the request's
 * D2, find the message, check the sender and then the age, change the store, and push. The checks
 * come before the first change, so a refusal leaves the store, the counter and the devices alone.
 * The notify is built by one function from the message copy fetched before the revoke, and the two
 * kinds differ in how they name the message and report a result.
 */
#include "testing/server/revoke_service.h"

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

SsoAnswer C2CAnswer(uint32_t code, const std::string& text) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(3, result);
  return SsoAnswer{0, "", answer.Take()};
}

// Separates a request that could not be read from a message that could not be revoked. The first
// has a non-zero head and no entry; the second has head 0 and the reason in the entry, for example
// head 0 with {sequence 7, code 20004} for someone who is not the sender.
SsoAnswer GroupAnswer(uint32_t head_code, uint64_t sequence, uint32_t code) {
  PbWireWriter head;
  head.Varint(1, head_code);
  head.Bytes(2, head_code == 0 ? "" : "bad request");
  PbWireWriter answer;
  answer.Message(1, head);
  if (head_code == 0) {
    PbWireWriter entry;
    entry.Varint(1, static_cast<uint32_t>(sequence));
    entry.Varint(2, code);
    answer.Message(2, entry);
  }
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

RevokeService::RevokeService(TestService* service, MessageService* messages, MessagePushService* pushes)
    : service_(service), messages_(messages), pushes_(pushes) {
  Register(kC2CRevokeCommand, &RevokeService::OnC2CRevoke);
  Register(kGroupRevokeCommand, &RevokeService::OnGroupRevoke);
  // Community groups use their own command name but the same handler.
  Register(kCommunityRevokeCommand, &RevokeService::OnGroupRevoke);
}

RevokeService::~RevokeService() {
  // The handlers hold a plain |this|, so they must be gone before the object is. This list has to
  // name every command the constructor registers.
  for (const char* command : {kC2CRevokeCommand, kGroupRevokeCommand, kCommunityRevokeCommand}) {
    service_->UnregisterHandler(command);
  }
}

void RevokeService::Register(const char* command, SsoAnswer (RevokeService::*answer)(const SsoRequest&)) {
  service_->RegisterHandler(command, [this, answer](SsoRequest& request) {
    return std::optional<SsoAnswer>((this->*answer)(request));
  });
}

// An empty string means that no user has this D2; both handlers turn that into a bad request.
std::string RevokeService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

uint32_t RevokeService::Now() const {
  // Loaded once, so a SetNow from another thread between the test and the return cannot make this
  // return 0.
  const uint32_t now = now_.load();
  return now != 0 ? now : static_cast<uint32_t>(std::time(nullptr));
}

// The entry identifies the revoked message, and the TestMessage around it says who revoked it and
// when. In the body, field 2 holds the content, which holds the entry in field 4 for a group or
// field 3 for C2C. The entry's own numbering differs too: the sequence is field 2 for a group but
// field 3 for C2C.
TestMessage RevokeService::RevokeNotify(const TestMessage& message, uint64_t revoker_tiny_id,
                                        const std::string& revoker_user_id, const std::string& reason, uint32_t time,
                                        uint32_t random) {
  PbWireWriter entry;
  PbWireWriter content;
  if (message.is_group()) {
    entry.Bytes(1, message.group_id);
    entry.Varint(2, static_cast<uint32_t>(message.sequence));
    entry.Varint(5, message.sender_tiny_id);
    entry.Varint(6, message.client_time);
    entry.Varint(7, message.random);
    content.Message(4, entry);
  } else {
    entry.Varint(1, message.sender_tiny_id);
    entry.Varint(2, message.receiver_tiny_id);
    entry.Varint(3, static_cast<uint32_t>(message.sequence));
    entry.Varint(4, message.random);
    entry.Varint(5, message.server_time);
    entry.Varint(8, message.client_time);
    content.Message(3, entry);
  }
  TestMessage notify;
  // Sent as a C2C message even when a group message was revoked; the revoker then stands as both
  // sender and receiver, as the group is named in the entry alone.
  notify.kind = TestMessage::kKindC2C;
  notify.sub_type = kRevokeNotifySubType;
  notify.sender_tiny_id = revoker_tiny_id;
  notify.receiver_tiny_id = message.is_group() ? revoker_tiny_id : message.receiver_tiny_id;
  // One number serves as both sequence and random. The handlers pass ++random_, so the first
  // notify of a service carries 50001 and later ones differ from it.
  notify.sequence = random;
  notify.random = random;
  notify.server_time = time;
  notify.client_time = time;
  notify.revoker_tiny_id = revoker_tiny_id;
  notify.revoker_user_id = revoker_user_id;
  notify.revoke_reason = reason;
  PbWireWriter body;
  body.Bytes(2, content.Take());
  notify.body = body.Take();
  return notify;
}

SsoAnswer RevokeService::OnC2CRevoke(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  if (user_id.empty() || !body.Parse(request.body)) return C2CAnswer(kBadRequestCode, "bad request");
  std::optional<PbWireReader> named = body.Message(3);
  if (!named) return C2CAnswer(kBadRequestCode, "bad request");
  // The four values together name the message. FindC2C also gets the user ID of the requester, and
  // the sender is compared separately below.
  TestMessageKey key;
  key.sender_tiny_id = named->Number(1);
  key.receiver_tiny_id = named->Number(2);
  key.sequence = static_cast<uint32_t>(named->Number(3));
  key.random = static_cast<uint32_t>(named->Number(4));
  TestMessage message;
  if (!messages_->store().FindC2C(user_id, key, &message)) return C2CAnswer(kNotFoundCode, "message not found");
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  if (user == nullptr || message.sender_tiny_id != user->tiny_id) {
    return C2CAnswer(kNotSenderCode, "only the sender may revoke a message");
  }
  // The last second still counts: with server time 1000 and the default limit of 120, a revoke at
  // 1120 is accepted and one at 1121 is refused.
  if (Now() > message.server_time + time_limit_.load()) {
    return C2CAnswer(kTimeLimitCode, "Time limit exceed, 2 minutes as default");
  }
  const std::string reason = body.Text(6);
  messages_->store().RevokeC2C(key, user->tiny_id, user_id, reason);
  ++revokes_;
  const TestMessage notify = RevokeNotify(message, user->tiny_id, user_id, reason, Now(), ++random_);
  // For a message the user sent to themselves this push is skipped, as the next one already covers
  // the same account.
  if (message.receiver_user_id != user_id) pushes_->PushNotify(message.receiver_user_id, notify);
  // The connection ID keeps the notify from the device that asked, which learns the result from
  // the answer instead.
  pushes_->PushNotify(user_id, notify, request.connection_id);
  return C2CAnswer(0, "");
}

SsoAnswer RevokeService::OnGroupRevoke(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  if (user_id.empty() || !body.Parse(request.body)) return GroupAnswer(kBadRequestCode, 0, 0);
  const std::string topic = body.Text(3);
  // A topic ID in field 3 takes the place of the group ID for the lookup, the revoke and the
  // member list.
  const std::string group_id = topic.empty() ? body.Text(1) : topic;
  const uint64_t sequence = body.Number(2);
  TestMessage message;
  // Head code 0 from here on: the request was readable, so the outcome belongs to the sequence's
  // entry.
  if (!messages_->store().FindGroup(group_id, sequence, &message)) return GroupAnswer(0, sequence, kNotFoundCode);
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  if (user == nullptr || message.sender_tiny_id != user->tiny_id) return GroupAnswer(0, sequence, kNotSenderCode);
  if (Now() > message.server_time + time_limit_.load()) return GroupAnswer(0, sequence, kTimeLimitCode);
  const std::string reason = body.Text(4);
  messages_->store().RevokeGroup(group_id, sequence, user->tiny_id, user_id, reason);
  ++revokes_;
  const TestMessage notify = RevokeNotify(message, user->tiny_id, user_id, reason, Now(), ++random_);
  for (const std::string& member : messages_->groups().Members(group_id)) {
    // The requester's own connection is excluded only in the push to that user; for other members
    // 0 is passed.
    pushes_->PushNotify(member, notify, member == user_id ? request.connection_id : 0);
  }
  return GroupAnswer(0, sequence, 0);
}

}  // namespace nerova::testing
