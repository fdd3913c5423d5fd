/*
 * Ties the message-side test services of one LoginWorld together and makes ready-filled messages
 * for them. The constructor gives the services pointers to one another, then installs callbacks so
 * that what one service reports reaches another, in three cases as a C2C notice built by MakeC2C
 * and sent through pushes_. AddGroup enters a group both in the group table and in its members'
 * conversation lists. MakeC2C and MakeGroup fill in a message from the user and group tables but
 * neither store nor send it; they share one counter, which keeps their randoms fresh.
 */
#include "testing/server/message_world.h"

#include <ctime>
#include <memory>
#include <optional>

#include "testing/server/message_bodies.h"

namespace nerova::testing {
namespace {

// The C2C sub-type of a friendship change notice.
constexpr uint32_t kFriendshipChangeSubType = 32;
// The C2C sub-type of a conversation notice to the user's other devices.
constexpr uint32_t kConversationNoticeSubType = 55;

}  // namespace

// Members are built in the order the header declares them and destroyed in reverse, so each
// service pointer passed here must be to a member declared earlier. The callbacks below capture
// this and run only once the body has installed them, when all the members exist.
MessageWorld::MessageWorld(LoginWorld* world)
    : world_(world),
      messages_(&world->service()),
      pushes_(&world->service(), &world->login(), &messages_),
      contacts_(&world->service(), &messages_),
      revokes_(&world->service(), &messages_, &pushes_),
      receipts_(&world->service(), &messages_, &pushes_),
      translations_(&world->service()),
      deletes_(&world->service(), &messages_),
      modifies_(&world->service(), &messages_, &pushes_),
      searches_(&world->service(), &messages_),
      extensions_(&world->service(), &messages_, &pushes_),
      reactions_(&world->service(), &messages_, &pushes_),
      relationships_(&world->service()),
      group_operations_(&world->service(), &messages_, &contacts_),
      group_topics_(&world->service(), &messages_, &group_operations_),
      group_attrs_(&world->service(), &messages_, &pushes_, &group_operations_, &contacts_),
      chat_rooms_(&world->service(), &messages_, &group_operations_),
      group_notices_(&world->service(), &pushes_, &group_operations_),
      chat_room_notices_(&world->service(), &messages_, &group_notices_),
      offline_push_(&world->service()),
      group_members_(&world->service(), &messages_.groups(), &group_operations_),
      read_states_(&world->service(), &contacts_, &pushes_) {
  // Both the message side and the read side answer "im_open_msg.msg_remove";
  // the message side holds the stored messages that a removal takes out, so
  // its answer is the one kept.
  world_->service().RegisterHandler(MessageService::kRemoveCommand, [this](SsoRequest& request) {
    // A ticket that matches no user gives an empty user ID; AnswerRemove still runs and makes the
    // answer.
    std::shared_ptr<const TestUser> user = world_->service().users().FindByD2(request.d2);
    return std::optional<SsoAnswer>(
        SsoAnswer{0, "", messages_.AnswerRemove(user != nullptr ? user->user_id : std::string(), request.body)});
  });
  // chat_room_notices_ takes group_notices_ in its constructor, so the way back from
  // group_notices_ is tied here, once both exist.
  group_notices_.SetChatRoomListener(
      [this](const GroupServiceEvent& event) { chat_room_notices_.OnEvent(event); });
  group_members_.SetChatRoomOnlineCount(
      [this](const std::string& user, const std::string& body) { return chat_rooms_.OnOnlineCount(user, body); });
  // MakeC2C is used for the IDs, times, sequence and random; its empty text body is then replaced
  // by the system body. If either user is unknown the notice is dropped silently.
  relationships_.SetNoticeSink([this](const std::string& to, const std::string& from, const std::string& content) {
    TestMessage notice;
    if (!MakeC2C(from, to, kFriendshipChangeSubType, "", &notice)) return;
    notice.body = MessageBodies::SystemBody(content);
    pushes_.PushNotify(to, notice);
  });
  // The user is both sender and receiver here, and except_connection goes along to PushNotify, so
  // the device that made the change can be left out.
  contacts_.SetNoticeSink([this](const std::string& user, uint64_t except_connection, const std::string& content) {
    TestMessage notice;
    if (!MakeC2C(user, user, kConversationNoticeSubType, "", &notice)) return;
    notice.body = MessageBodies::SystemBody(content);
    pushes_.PushNotify(user, notice, except_connection);
  });
  relationships_.SetSystemNoticeSink(
      [this](const std::string& to, const std::string& from, uint32_t sub_type, const std::string& content,
             uint64_t except_connection) {
        TestMessage notice;
        if (!MakeC2C(from, to, sub_type, "", &notice)) return;
        notice.body = MessageBodies::SystemBody(content);
        pushes_.PushNotify(to, notice, except_connection);
      });
}

void MessageWorld::AddGroup(const std::string& group_id, const std::string& type,
                            const std::vector<std::string>& members) {
  messages_.groups().AddGroup(group_id, type, members);
  // A group made by the world has no creator to name it: its ID is its name.
  if (messages_.groups().Name(group_id).empty()) messages_.groups().SetName(group_id, group_id);
  for (const std::string& member : members) contacts_.JoinGroup(member, group_id, type);
}

// Both users are looked up before the output is touched, so on false the caller's message is
// unchanged. On success it is reset first, and its kind stays the default one.
bool MessageWorld::MakeC2C(const std::string& from, const std::string& to, uint32_t sub_type,
                           const std::string& text, TestMessage* message) {
  std::shared_ptr<const TestUser> sender = world_->service().users().FindByUserId(from);
  std::shared_ptr<const TestUser> receiver = world_->service().users().FindByUserId(to);
  if (sender == nullptr || receiver == nullptr) return false;
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  // The atomic increment gives each caller its own number, also across threads. The first message
  // made gets counter 1, so sequence 900001 and random 0x5e000001.
  const uint32_t counter = ++next_counter_;
  *message = TestMessage();
  message->sub_type = sub_type;
  message->sender_user_id = from;
  message->sender_tiny_id = sender->tiny_id;
  message->receiver_user_id = to;
  message->receiver_tiny_id = receiver->tiny_id;
  message->sdk_app_id = world_->sdk_app_id();
  message->sequence = 900000 + counter;
  message->random = 0x5e000000u + counter;
  message->server_time = now;
  message->client_time = now;
  message->body = MessageBodies::TextBody(text);
  return true;
}

// The sequence is left at its default for the delivery to set. The counter is the one MakeC2C
// uses: a C2C message that takes 1 and a group message that takes 2 get randoms 0x5e000001 and
// 0x5e000002.
bool MessageWorld::MakeGroup(const std::string& from, const std::string& group_id, const std::string& text,
                             TestMessage* message) {
  std::shared_ptr<const TestUser> sender = world_->service().users().FindByUserId(from);
  if (sender == nullptr || !messages_.groups().IsMember(group_id, from)) return false;
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  const uint32_t counter = ++next_counter_;
  *message = TestMessage();
  message->kind = TestMessage::kKindGroup;
  message->sender_user_id = from;
  message->sender_tiny_id = sender->tiny_id;
  message->group_id = group_id;
  message->group_type = messages_.groups().Type(group_id);
  message->sdk_app_id = world_->sdk_app_id();
  message->random = 0x5e000000u + counter;
  message->server_time = now;
  message->client_time = now;
  message->body = MessageBodies::TextBody(text);
  return true;
}

}  // namespace nerova::testing
