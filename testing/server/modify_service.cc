/*
 * Changes stored messages under a version check, so that two edits made from the same version
 * cannot both win. OnModify finds the user by the request's D2 key and the message by its locator,
 * checks sender and version, then stores the new body through the message store. What the store
 * hands back feeds both the notify and the answer. The static helpers read and write the version
 * inside a body and build the notify as an ordinary TestMessage, without needing a service.
 */
#include "testing/server/modify_service.h"

#include <ctime>
#include <memory>
#include <optional>

#include "testing/server/message_bodies.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The code travels inside the answer's body, while the SsoAnswer's own first value stays 0 even
// for a refusal. A null message leaves field 3 out.
SsoAnswer ModifyAnswer(uint32_t code, const std::string& text, const TestMessage* message) {
  PbWireWriter answer;
  answer.Varint(1, code);
  answer.Bytes(2, text);
  if (message != nullptr) answer.Bytes(3, MessageBodies::WholeMessage(*message));
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

ModifyService::ModifyService(TestService* service, MessageService* messages, MessagePushService* pushes)
    : service_(service), messages_(messages), pushes_(pushes) {
  // The handler captures this, so the registration must end before the object does; the destructor
  // sees to that.
  service_->RegisterHandler(kModifyCommand, [this](SsoRequest& request) {
    return std::optional<SsoAnswer>(OnModify(request));
  });
}

ModifyService::~ModifyService() { service_->UnregisterHandler(kModifyCommand); }

// A body that does not parse counts as version 0.
uint64_t ModifyService::BodyVersion(const std::string& body) {
  PbWireReader reader;
  return reader.Parse(body) ? reader.Number(5) : 0;
}

// The body is rebuilt rather than patched: only fields 1, 2 and 4 are copied, so the old field 5
// is dropped and the result holds one version. A new body field must be added to the list below or
// it is lost on modification.
std::string ModifyService::WithVersion(const std::string& body, uint64_t version) {
  PbWireReader reader;
  reader.Parse(body);
  // The body's fields: 1 rich text, 2 system content, 4 cloud custom data.
  PbWireWriter out;
  for (uint32_t field : {1u, 2u, 4u}) {
    for (const std::string& value : reader.Texts(field)) out.Bytes(field, value);
  }
  out.Varint(5, version);
  return out.Take();
}

// The notify is a C2C message even when it names a group message; the locator inside tells the two
// apart.
TestMessage ModifyService::ModifyNotify(const TestMessage& message, uint64_t modifier_tiny_id, uint32_t time,
                                        uint32_t random, uint32_t risk_type, bool with_message) {
  PbWireWriter content;
  if (with_message) content.Bytes(1, MessageBodies::WholeMessage(message));
  PbWireWriter locator;
  if (message.is_group()) {
    locator.Bytes(1, message.group_id);
    locator.Varint(3, message.sender_tiny_id);
    locator.Varint(4, static_cast<uint32_t>(message.sequence));
    locator.Varint(5, message.random);
    locator.Varint(6, message.client_time);
    content.Message(4, locator);
  } else {
    locator.Varint(1, message.sender_tiny_id);
    locator.Varint(2, message.receiver_tiny_id);
    locator.Varint(3, static_cast<uint32_t>(message.sequence));
    locator.Varint(4, message.random);
    locator.Varint(5, message.server_time);
    locator.Varint(6, message.client_time);
    content.Message(3, locator);
  }
  content.Varint(5, risk_type);
  TestMessage notify;
  notify.kind = TestMessage::kKindC2C;
  notify.sub_type = kModifyNotifySubType;
  notify.sender_tiny_id = modifier_tiny_id;
  // A group message has no single receiver, so the modifier's tiny ID fills both ends.
  notify.receiver_tiny_id = message.is_group() ? modifier_tiny_id : message.receiver_tiny_id;
  // Sequence and random share one value, so the caller must pass a fresh one per notify. OnModify
  // counts up from 70000, which makes the first 70001.
  notify.sequence = random;
  notify.random = random;
  notify.server_time = time;
  notify.client_time = time;
  PbWireWriter body;
  body.Bytes(2, content.Take());
  notify.body = body.Take();
  return notify;
}

SsoAnswer ModifyService::OnModify(const SsoRequest& request) {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  PbWireReader body;
  if (user == nullptr || !body.Parse(request.body) || !body.Has(3)) {
    return ModifyAnswer(kBadRequestCode, "bad request", nullptr);
  }
  const std::string new_body = body.Text(3);
  TestMessage stored;
  TestMessageKey key;
  std::string group_id;
  // The C2C locator wins when a request carries both. Its field 3, the server time, is not used
  // for the lookup.
  if (std::optional<PbWireReader> c2c = body.Message(1)) {
    key.sender_tiny_id = c2c->Number(1);
    key.receiver_tiny_id = c2c->Number(2);
    key.sequence = static_cast<uint32_t>(c2c->Number(4));
    key.random = static_cast<uint32_t>(c2c->Number(5));
    if (!messages_->store().FindC2C(user->user_id, key, &stored)) {
      return ModifyAnswer(kNotFoundCode, "message not found", nullptr);
    }
  } else if (std::optional<PbWireReader> group = body.Message(2)) {
    const std::string topic = group->Text(2);
    // A topic ID replaces the group ID here, and the chosen one is used for the store and the
    // member list below.
    group_id = topic.empty() ? group->Text(1) : topic;
    if (!messages_->store().FindGroup(group_id, group->Number(3), &stored)) {
      return ModifyAnswer(kNotFoundCode, "message not found", nullptr);
    }
  } else {
    return ModifyAnswer(kBadRequestCode, "bad request", nullptr);
  }
  // This comes before the version check because a conflict answer carries the stored message,
  // which only its sender should get.
  if (stored.sender_tiny_id != user->tiny_id) {
    return ModifyAnswer(kNotSenderCode, "only the sender may modify a message", nullptr);
  }
  const uint64_t version = BodyVersion(stored.body);
  // With version 2 stored, a request carrying 2 is stored as 3; a second one still carrying 2 then
  // ends here and gets the version 3 message to start over from.
  if (BodyVersion(new_body) != version) {
    return ModifyAnswer(kConflictCode, "the message was modified since", &stored);
  }
  const std::string next = WithVersion(new_body, version + 1);
  TestMessage modified;
  const bool changed = stored.is_group() ? messages_->store().ModifyGroup(group_id, stored.sequence, next, &modified)
                                         : messages_->store().ModifyC2C(key, next, &modified);
  if (!changed) return ModifyAnswer(kNotFoundCode, "message not found", nullptr);
  ++modifies_;
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  const TestMessage notify = ModifyNotify(modified, user->tiny_id, now, ++random_);
  if (modified.is_group()) {
    for (const std::string& member : messages_->groups().Members(group_id)) {
      // Only the sender's entry names the requesting connection to leave out, since that device
      // learns the result from the answer.
      pushes_->PushNotify(member, notify, member == user->user_id ? request.connection_id : 0);
    }
  } else {
    // For a message to oneself the receiver is the sender, and the push below already covers that
    // user.
    if (modified.receiver_user_id != user->user_id) pushes_->PushNotify(modified.receiver_user_id, notify);
    pushes_->PushNotify(user->user_id, notify, request.connection_id);
  }
  return ModifyAnswer(0, "", &modified);
}

}  // namespace nerova::testing
