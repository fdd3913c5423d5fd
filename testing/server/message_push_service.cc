/*
 * Turns messages into pushes, one for each online device of a receiver, and matches the
 * acknowledgements that come back. The store listener and the Deliver methods lead to PushToUser,
 * which numbers and writes the bodies; Schedule then drops, doubles or holds them, and Send hands
 * over the rest. Session data ties a push to its acknowledgement. One non-recursive mutex guards
 * the shared state, so it is released before a call to a method that locks it, and before PushTo.
 */
#include "testing/server/message_push_service.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "testing/server/login_service.h"
#include "testing/server/message_bodies.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

MessagePushService::MessagePushService(TestService* service, LoginService* login, MessageService* messages)
    : service_(service), login_(login), messages_(messages) {
  messages_->SetStoredListener([this](const TestMessage& message) { OnStored(message); });
  for (const char* command : {kMessagePushCommand, kMultiMessagePushCommand}) {
    // Never answered: the client keeps no callback for its acknowledgement,
    // so an answer under the push's command would reach it as another push.
    service_->RegisterHandler(command, [this](SsoRequest& request) {
      OnAck(request.body);
      return std::optional<SsoAnswer>();
    });
  }
}

MessagePushService::~MessagePushService() {
  // The listener and both handlers capture this, so all three are taken back before the members
  // are destroyed.
  messages_->SetStoredListener(nullptr);
  service_->UnregisterHandler(kMessagePushCommand);
  service_->UnregisterHandler(kMultiMessagePushCommand);
}

void MessagePushService::SetFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
}

void MessagePushService::SetGroupMembers(const std::string& group_id, std::vector<std::string> members) {
  std::lock_guard<std::mutex> lock(mutex_);
  members_[group_id] = std::move(members);
}

void MessagePushService::Release() {
  std::vector<Push> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Emptying the list and ending the hold are one locked step: a push scheduled later goes
    // straight out and cannot be left behind in held_. With reverse_on_release, held pushes 1, 2,
    // 3 leave as 3, 2, 1. They passed Schedule already, so the faults do not count them again.
    held.swap(held_);
    if (faults_.reverse_on_release) std::reverse(held.begin(), held.end());
    faults_.hold = false;
  }
  Send(held);
}

void MessagePushService::DeliverC2C(const TestMessage& message) {
  // Adding to the store directly bypasses AnswerSend, which calls the listener for client sends,
  // so OnStored is called here.
  messages_->store().AddC2CMessage(message);
  OnStored(message);
}

uint64_t MessagePushService::DeliverGroup(TestMessage message, const std::vector<std::string>& members) {
  // The by-value copy takes the group's number, so the pushes carry the same sequence that is
  // returned to the caller.
  message.sequence = messages_->store().AddGroupMessage(message);
  for (const std::string& member : members) {
    if (member != message.sender_user_id) PushToUser(member, kMessagePushCommand, {message});
  }
  return message.sequence;
}

void MessagePushService::DeliverC2CBatch(const std::string& user_id, const std::vector<TestMessage>& messages) {
  for (const TestMessage& message : messages) messages_->store().AddC2CMessage(message);
  PushToUser(user_id, kMultiMessagePushCommand, messages);
}

void MessagePushService::OnStored(const TestMessage& message) {
  if (!message.is_group()) {
    if (!message.receiver_user_id.empty()) PushToUser(message.receiver_user_id, kMessagePushCommand, {message});
    return;
  }
  // Chat-room members fetch the room's messages by long polling.
  if (messages_->groups().Type(message.group_id) == "AVChatRoom") return;
  std::vector<std::string> members;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = members_.find(message.group_id);
    if (found != members_.end()) members = found->second;
  }
  // Without members set here, the group table's members.
  if (members.empty()) members = messages_->groups().Members(message.group_id);
  for (const std::string& member : members) {
    if (member != message.sender_user_id) PushToUser(member, kMessagePushCommand, {message});
  }
}

void MessagePushService::PushNotify(const std::string& user_id, const TestMessage& message,
                                    uint64_t except_connection) {
  PushToUser(user_id, kMessagePushCommand, {message}, except_connection);
}

void MessagePushService::PushToUser(const std::string& user_id, const std::string& command,
                                    const std::vector<TestMessage>& messages, uint64_t except_connection) {
  // One connection per device: the newest session of each.
  std::map<std::string, uint64_t> devices;
  // A device with connections 4 and 9 gets its push on 9 alone. A user without a session gets no
  // push.
  for (const LoginService::Session& session : login_->Sessions()) {
    if (session.user_id != user_id || session.connection_id == except_connection) continue;
    uint64_t& connection = devices[session.device_id];
    connection = std::max(connection, session.connection_id);
  }
  std::vector<Push> pushes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TestMessage> bare;
    // Only the written copy loses the sender's user ID; pushed_ keeps the messages as given, so
    // AckedMessages still names the sender.
    if (faults_.group_sender_by_tiny_id) {
      bare = messages;
      for (TestMessage& message : bare) {
        if (message.is_group()) message.sender_user_id.clear();
      }
    }
    const std::vector<TestMessage>& written = faults_.group_sender_by_tiny_id ? bare : messages;
    for (const auto& [device, connection] : devices) {
      const std::string session_data = "push-" + std::to_string(++next_session_);
      // Recorded before the faults apply: a dropped push has an entry here but never enters
      // outstanding_.
      pushed_[session_data] = {user_id, messages};
      Push push{user_id, connection, command, ""};
      // The single form writes only the first message, so messages must not be empty under that
      // command.
      push.body = command == kMessagePushCommand
                      ? MessageBodies::MessagePush(written.front(), session_data, faults_.sync_flag, false)
                      : MessageBodies::MultiMessagePush(written, session_data, faults_.sync_flag, false);
      pushes.push_back(std::move(push));
    }
    pushes = Schedule(std::move(pushes));
  }
  Send(pushes);
}

std::vector<MessagePushService::Push> MessagePushService::Schedule(std::vector<Push> pushes) {
  std::vector<Push> now;
  for (Push& push : pushes) {
    // The count runs on across calls and advances once per push, whether dropped or doubled. With
    // drop_every 2 and duplicate_every 3, pushes 2, 4 and 6 are dropped and 3 goes out twice; 6
    // matches both, and the drop wins.
    ++scheduled_;
    if (faults_.drop_every != 0 && scheduled_ % faults_.drop_every == 0) continue;
    const bool twice = faults_.duplicate_every != 0 && scheduled_ % faults_.duplicate_every == 0;
    std::vector<Push>& into = faults_.hold ? held_ : now;
    if (twice) into.push_back(push);
    into.push_back(std::move(push));
  }
  return now;
}

void MessagePushService::Send(const std::vector<Push>& pushes) {
  for (const Push& push : pushes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      PbWireReader reader;
      // Entered before PushTo, because the acknowledgement may arrive before that call returns,
      // and OnAck ignores session data it does not find. A doubled push is entered twice.
      if (reader.Parse(push.body)) outstanding_.insert(reader.Text(2));
      ++sent_;
    }
    service_->PushTo(push.connection_id, push.user_id, push.command, push.body);
  }
}

void MessagePushService::OnAck(const std::string& body) {
  PbWireReader reader;
  if (!reader.Parse(body)) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = outstanding_.find(reader.Text(2));
    if (found == outstanding_.end()) return;
    // Erasing by iterator removes one entry. Erasing by value would remove both entries of a
    // doubled push, and its second acknowledgement would go uncounted.
    outstanding_.erase(found);
    ++acks_;
    auto pushed = pushed_.find(reader.Text(2));
    if (pushed != pushed_.end()) {
      std::vector<TestMessage>& acked = acked_messages_[pushed->second.first];
      acked.insert(acked.end(), pushed->second.second.begin(), pushed->second.second.end());
    }
  }
  acked_.notify_all();
}

size_t MessagePushService::pushes_sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

size_t MessagePushService::acks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return acks_;
}

std::vector<TestMessage> MessagePushService::AckedMessages(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = acked_messages_.find(user_id);
  return it == acked_messages_.end() ? std::vector<TestMessage>() : it->second;
}

size_t MessagePushService::unacknowledged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outstanding_.size();
}

bool MessagePushService::WaitForAcks(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The total counts from construction, not from this call: after two acknowledgements, waiting
  // for 3 needs one more, and waiting for 2 returns at once.
  return acked_.wait_for(lock, timeout, [&] { return acks_ >= count; });
}

}  // namespace nerova::testing
