/*
 * Turns the message keys of extension and reaction requests into one common form, finds the
 * message behind a key and spreads news of a change to it. A handler reads the key with ReadKey,
 * passes it to Find to check that the requester may see the message, and after a change uses
 * WriteKey and Push to notify the others. The group flag set while reading decides which branch
 * the later steps take. Nothing is kept between calls; users, memberships and messages come from
 * the services passed in.
 */
#include "testing/server/ext_message_target.h"

#include <ctime>
#include <memory>
#include <optional>

#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

// The prefix keeps C2C and group names apart. Group "g1" with sequence 7 gives "g|g1|7"; a C2C
// message from 11 to 22 with sequence 7 and random 5 gives "c|11|22|7|5". The times are left out,
// so keys that differ only in them share one state.
std::string ExtWireKey::Identity() const {
  if (group) return "g|" + group_id + "|" + std::to_string(sequence);
  return "c|" + std::to_string(sender_tiny_id) + "|" + std::to_string(receiver_tiny_id) + "|" +
         std::to_string(sequence) + "|" + std::to_string(random);
}

ExtWireKey ExtMessageTarget::ReadC2CKey(const PbWireReader& c2c) {
  ExtWireKey key;
  key.sender_tiny_id = c2c.Number(1);
  key.receiver_tiny_id = c2c.Number(2);
  key.sequence = static_cast<uint32_t>(c2c.Number(3));
  key.random = static_cast<uint32_t>(c2c.Number(4));
  key.server_time = static_cast<uint32_t>(c2c.Number(5));
  key.client_time = static_cast<uint32_t>(c2c.Number(6));
  return key;
}

ExtWireKey ExtMessageTarget::ReadGroupKey(const PbWireReader& group) {
  ExtWireKey key;
  key.group = true;
  key.community_id = group.Text(1);
  const std::string topic = group.Text(2);
  key.group_id = topic.empty() ? key.community_id : topic;
  // An empty community ID marks a plain group, which lets WriteKey restore the original fields.
  // "g1" without a topic becomes group_id "g1" alone; "c1" with topic "t1" becomes group_id "t1"
  // and community_id "c1".
  if (topic.empty()) key.community_id.clear();
  key.sender_tiny_id = group.Number(3);
  key.sequence = static_cast<uint32_t>(group.Number(4));
  key.random = static_cast<uint32_t>(group.Number(5));
  key.client_time = static_cast<uint32_t>(group.Number(6));
  key.server_time = static_cast<uint32_t>(group.Number(7));
  return key;
}

// The C2C field wins if both are present. A group key without any ID also gives false, although
// |key| has been overwritten by then.
bool ExtMessageTarget::ReadKey(const PbWireReader& parent, uint32_t c2c_field, uint32_t group_field,
                               ExtWireKey* key) {
  if (std::optional<PbWireReader> c2c = parent.Message(c2c_field)) {
    *key = ReadC2CKey(*c2c);
    return true;
  }
  if (std::optional<PbWireReader> group = parent.Message(group_field)) {
    *key = ReadGroupKey(*group);
    return !key->group_id.empty();
  }
  return false;
}

void ExtMessageTarget::WriteKey(PbWireWriter* parent, uint32_t c2c_field, uint32_t group_field,
                                const ExtWireKey& key) {
  PbWireWriter out;
  if (key.group) {
    out.Bytes(1, key.community_id.empty() ? key.group_id : key.community_id);
    if (!key.community_id.empty()) out.Bytes(2, key.group_id);
    out.Varint(3, key.sender_tiny_id);
    out.Varint(4, key.sequence);
    out.Varint(5, key.random);
    // The two times stand in the opposite order to the C2C form below, as in the two read methods.
    out.Varint(6, key.client_time);
    out.Varint(7, key.server_time);
    parent->Message(group_field, out);
  } else {
    out.Varint(1, key.sender_tiny_id);
    out.Varint(2, key.receiver_tiny_id);
    out.Varint(3, key.sequence);
    out.Varint(4, key.random);
    out.Varint(5, key.server_time);
    out.Varint(6, key.client_time);
    parent->Message(c2c_field, out);
  }
}

bool ExtMessageTarget::Find(MessageService* messages, TestService* service, const std::string& user_id,
                            const ExtWireKey& key, TestMessage* message) {
  if (user_id.empty()) return false;
  if (key.group) {
    // The lookup goes by group and sequence alone, so sender and random are compared afterwards to
    // refuse a key that merely hits an existing sequence. |message| may therefore be filled even
    // when the result is false; use it only on true.
    return messages->groups().IsMember(key.group_id, user_id) &&
           messages->store().FindGroup(key.group_id, key.sequence, message) &&
           message->sender_tiny_id == key.sender_tiny_id && message->random == key.random;
  }
  std::shared_ptr<const TestUser> user = service->users().FindByUserId(user_id);
  // The requester must be one end of the conversation named by the key before the store is asked
  // for that user's copy.
  if (user == nullptr || (user->tiny_id != key.sender_tiny_id && user->tiny_id != key.receiver_tiny_id)) return false;
  TestMessageKey stored;
  stored.sender_tiny_id = key.sender_tiny_id;
  stored.receiver_tiny_id = key.receiver_tiny_id;
  stored.sequence = key.sequence;
  stored.random = key.random;
  return messages->store().FindC2C(user_id, stored, message);
}

void ExtMessageTarget::Push(MessagePushService* pushes, MessageService* messages, TestService* service,
                            const std::string& user_id, uint64_t connection_id, const TestMessage& message,
                            uint32_t sub_type, const std::string& content, uint32_t counter) {
  std::shared_ptr<const TestUser> user = service->users().FindByUserId(user_id);
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  TestMessage notify;
  notify.kind = TestMessage::kKindC2C;
  notify.sub_type = sub_type;
  notify.sender_tiny_id = user != nullptr ? user->tiny_id : 0;
  notify.sender_user_id = user_id;
  // The caller's counter serves as both sequence and random, so it should differ for each notify.
  notify.sequence = counter;
  notify.random = counter;
  notify.server_time = now;
  notify.client_time = now;
  PbWireWriter body;
  body.Bytes(2, content);
  notify.body = body.Take();
  // Each notify is addressed to the user it goes to.
  auto push_to = [&](const std::string& target, uint64_t except) {
    std::shared_ptr<const TestUser> receiver = service->users().FindByUserId(target);
    notify.receiver_user_id = target;
    notify.receiver_tiny_id = receiver != nullptr ? receiver->tiny_id : 0;
    pushes->PushNotify(target, notify, except);
  };
  if (message.is_group()) {
    for (const std::string& member : messages->groups().Members(message.group_id)) {
      // The requester is a member too and is pushed to like the rest, with only the requesting
      // connection left out.
      push_to(member, member == user_id ? connection_id : 0);
    }
    return;
  }
  const std::string peer = message.sender_user_id == user_id ? message.receiver_user_id : message.sender_user_id;
  // In a conversation with oneself the peer is the requester; skipping it here avoids a second
  // push, which would also reach the requesting connection.
  if (!peer.empty() && peer != user_id) push_to(peer, 0);
  push_to(user_id, connection_id);
}

}  // namespace nerova::testing
