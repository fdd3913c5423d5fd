#include "core/engine/util/module_util.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/config/system_config.h"

// ---- The logged-in user ----

uint32_t GetSelfLoginStatus() {
  return static_cast<uint32_t>(RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeKeyLoginStatus));
}

std::string GetSelfCustomStatus() {
  return RuntimeInfoStore::GetInstance()->GetString(kRuntimeKeyCustomStatus);
}

bool IsSelfLoginActive() {
  const uint32_t status = GetSelfLoginStatus();
  return status == kLoginStatusLogined || status == kLoginStatusLogining || status == kLoginStatusLogouting;
}

base::scoped_refptr<LoginUserTicket> GetSelfLoginTicket() {
  // The configuration may keep the last user's ticket after a logout, and
  // its GetLoginUserTicket takes up the newest stored ticket when none is
  // current (before the first login of this run): neither may speak for a
  // user who is not logged in. So the status decides, and the ticket is read
  // as it is.
  base::scoped_refptr<LoginUserTicket> ticket;
  if (IsSelfLoginActive()) ticket = SystemConfig::GetInstance()->PeekLoginUserTicket();
  // An ended session leaves an empty ticket of the app behind.
  if (ticket != nullptr && ticket->user_id.empty()) ticket = nullptr;
  if (ticket == nullptr) NEROVA_LOG(kLogError, "get login ticket failed");
  return ticket;
}

uint64_t GetSelfTinyID() {
  base::scoped_refptr<LoginUserTicket> ticket = GetSelfLoginTicket();
  return ticket != nullptr ? ticket->tiny_id : 0;
}

std::string GetSelfUserID() {
  base::scoped_refptr<LoginUserTicket> ticket = GetSelfLoginTicket();
  return ticket != nullptr ? ticket->user_id : std::string();
}

im::UserInfo GetSelfUserInfo() {
  if (!IsSelfLoginActive()) return im::UserInfo();
  return SystemConfig::GetInstance()->GetSelfUserInfo();
}

// ---- IDs and network ----

bool IsValidUserID(const std::string& user_id) {
  return !user_id.empty();
}

bool IsValidTinyID(uint64_t tiny_id) {
  return tiny_id > 9999;
}

bool IsNetworkConnected() {
  return LongConnection::GetInstance()->IsConnected();
}

// ---- Conversations ----

im::ConversationKey MakeConversationKey(int32_t conversation_type, const std::string& conversation_id) {
  return im::ConversationKey(conversation_type, conversation_id);
}

im::ConversationKey GetConversationKeyOfMessage(const im::Message* message) {
  if (message == nullptr) return im::ConversationKey();
  return im::ConversationKey(message->message_type == 1 ? 1 : 2, GetConversationIDOfMessage(message));
}

std::string GetConversationIDOfMessage(const im::Message* message) {
  if (message == nullptr) return std::string();
  if (message->message_type == 1) {
    return message->is_message_sender ? message->receiver_user_id : message->sender_user_id;
  }
  if (message->message_type == 2) return message->group_id;
  return std::string();
}

im::ConversationKey GetConversationKeyOfMessageKey(const im::MessageKey& key) {
  return im::ConversationKey(key.message_type == 1 ? 1 : 2, GetConversationIDOfMessageKey(key));
}

std::string GetConversationIDOfMessageKey(const im::MessageKey& key) {
  if (key.message_type == 1) return key.is_message_sender ? key.receiver_user_id : key.sender_user_id;
  if (key.message_type == 2) return key.group_id;
  return std::string();
}

im::ConversationKey GetConversationKeyOfItem(const im::ConversationItem& item) {
  return im::ConversationKey(item.conversation_type,
                             item.conversation_type == 1 ? item.user_id : item.group_id);
}

uint32_t GetUploadConversationType(int32_t conversation_type) {
  return conversation_type == 2 ? 1 : 2;
}

std::string ConversationKeyListToString(const std::vector<im::ConversationKey>& keys) {
  std::string text;
  for (const im::ConversationKey& key : keys) {
    if (!text.empty()) text += ", ";
    text += key.ToString();
  }
  return text;
}

// ---- Message times, flags, identity and order ----

uint64_t GetMessageTime(const im::Message* message) {
  if (message == nullptr) return 0;
  return message->server_time != 0 ? message->server_time : message->client_time;
}

uint64_t GetMessageKeyTime(const im::MessageKey* key) {
  return key != nullptr ? GetMessageKeyTimeOf(*key) : 0;
}

uint64_t GetMessageKeyTimeOf(const im::MessageKey& key) {
  return key.server_time != 0 ? key.server_time : key.client_time;
}

uint32_t GetMessageFlag(const im::Message& message) {
  uint32_t flag = 0;
  if (message.excluded_from_last_message) flag |= 1;
  if (message.excluded_from_unread_count) flag |= 2;
  if (message.need_read_receipt) flag |= 4;
  if (message.support_message_extension) flag |= 16;
  if (message.excluded_from_content_moderation) flag |= 32;
  return flag;
}

bool IsSameMessage(const im::Message* a, const im::Message* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->sender_user_id == b->sender_user_id && a->receiver_user_id == b->receiver_user_id &&
         a->group_id == b->group_id && a->sequence == b->sequence && a->random == b->random;
}

bool IsMessageNewer(const im::Message* a, const im::Message* b) {
  if (a == nullptr) return false;
  if (b == nullptr) return true;
  const uint64_t time_a = GetMessageTime(a);
  const uint64_t time_b = GetMessageTime(b);
  if (a->message_type == 2 && b->message_type == 2) {
    // Group sequences are the server's order; clocks of nearby messages may
    // disagree by a few seconds.
    const uint64_t gap = time_a > time_b ? time_a - time_b : time_b - time_a;
    if (gap < 5) {
      if (a->sequence != b->sequence) return a->sequence > b->sequence;
      return time_a > time_b;
    }
    return time_a > time_b;
  }
  if (time_a != time_b) return time_a > time_b;
  // C2C sequences count each sender's messages on their own: they order two
  // messages of one sender only. Two senders in the same second are not
  // ordered, so the message heard last takes the place of the held one.
  if (a->sender_user_id != b->sender_user_id) return false;
  return a->sequence > b->sequence;
}

bool IsSameDraftMessage(const im::DraftMessage* a, const im::DraftMessage* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return IsSameMessage(a->message.get(), b->message.get()) && a->custom_info == b->custom_info &&
         a->edit_time == b->edit_time;
}

// ---- Community and topic IDs ----

bool IsCommunityGroupID(const std::string& group_id) {
  return group_id.starts_with(kCommunityGroupIDPrefix);
}

bool IsTopicID(const std::string& id) {
  return IsCommunityGroupID(id) && id.find(kTopicIDSeparator) != std::string::npos;
}

std::string GetCommunityIDFromTopicID(const std::string& topic_id) {
  const size_t at = topic_id.find(kTopicIDSeparator);
  if (at == std::string::npos) return std::string();
  return topic_id.substr(0, at);
}
