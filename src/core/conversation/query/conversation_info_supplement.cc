/*
 * Completes conversations in place with user profiles, group data and last messages, then hands
 * the list to the caller's callback. One call becomes a task shared by up to three look-ups, which
 * may answer in any order; each sets its own done flag, and CheckAllDone lets the task go on once
 * all three are set. After that come the senders' profiles, the missing read times and the
 * callback. The look-ups' error codes are not passed on: whatever data arrived is used and the
 * caller gets 0. Answers are bound to a weak reference, so a task still waiting when this object
 * goes is dropped.
 */
#include "core/conversation/query/conversation_info_supplement.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Every field as a default MessageKey has it (the key's == leaves the
// sender's IDs and the receiver's tiny ID out).
bool IsEmptyMessageKey(const im::MessageKey& key) {
  return key.message_type == 0 && key.is_message_sender && key.sender_user_id.empty() && key.sender_tiny_id == 0 &&
         key.receiver_user_id.empty() && key.receiver_tiny_id == 0 && key.group_id.empty() && key.client_time == 0 &&
         key.server_time == 0 && key.sequence == 0 && key.random == 0;
}

}  // namespace

const char ConversationInfoSupplement::kMeetingUnreadConfigKey[] = "support_unread_count_for_meeting";

// A null argument selects the shared center. The pointer is not owned and is used again in the
// destructor, so the center must outlive this object.
ConversationInfoSupplement::ConversationInfoSupplement(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

ConversationInfoSupplement::~ConversationInfoSupplement() {
  notify_center_->Unregister(kServerConfigUpdatedEvent, this);
}

void ConversationInfoSupplement::Init() {
  // Read once by hand, because the registration below only brings later updates.
  ReadServerConfig();
  notify_center_->Register(kServerConfigUpdatedEvent, this,
                           base::BindRepeating(&ConversationInfoSupplement::ReadServerConfig,
                                               weak_factory_.GetWeakPtr()));
}

void ConversationInfoSupplement::Uninit() { notify_center_->Unregister(kServerConfigUpdatedEvent, this); }

void ConversationInfoSupplement::ReadServerConfig() {
  support_unread_count_for_meeting_ = SystemConfig::GetInstance()->GetServerConfigUInt64(kMeetingUnreadConfigKey) != 0;
}

// |supply_type| is a set of bits. Refused input is answered at once with 0 and the untouched list,
// so the code does not tell whether anything was supplied. An accepted call answers with the
// filtered list, which can be shorter than the one passed in.
void ConversationInfoSupplement::SupplyConversationInfo(const ConversationList& conversations,
                                                        uint32_t supply_type, SupplyCallback callback) {
  // Captures |callback| by reference, so it may only run before the callback is moved into the
  // task.
  auto answer_unchanged = [&]() {
    if (callback) std::move(callback).Run(0, "OK", conversations);
  };
  if (conversations.empty()) {
    NEROVA_LOG(kLogError, "conversation_list must not be empty");
    return answer_unchanged();
  }
  if ((supply_type & kSupplyAll) == 0) {
    NEROVA_LOG(kLogError, "invalid supply_conversation_type");
    return answer_unchanged();
  }
  // All three are required even when one kind is asked for: the sender step at the end uses the
  // user provider whatever |supply_type| says.
  if (!user_provider_ || !group_provider_ || !message_provider_) {
    NEROVA_LOG(kLogError, "invalid delegate");
    return answer_unchanged();
  }
  auto task = std::make_shared<SupplyConversationTask>();
  task->conversations.reserve(conversations.size());
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    // The later steps dereference every entry and rely on an ID being there, so null entries,
    // other types and empty IDs must be dropped here.
    if ((conversation->conversation_type == 1 && !conversation->user_id.empty()) ||
        (conversation->conversation_type == 2 && !conversation->group_id.empty())) {
      task->conversations.push_back(conversation);
    }
  }
  if (task->conversations.empty()) {
    NEROVA_LOG(kLogWarn, "no c2c conversation or group conversation");
    return answer_unchanged();
  }
  task->callback = std::move(callback);
  // The three flags are set before the first look-up starts. A kind not asked for counts as done,
  // or the task would never end; a kind asked for stays open, so a look-up that ends at once
  // cannot finish the task before the next one has begun.
  task->user_info_done = (supply_type & kSupplyUserInfo) == 0;
  task->group_info_done = (supply_type & kSupplyGroupInfo) == 0;
  task->last_message_done = (supply_type & kSupplyLastMessage) == 0;
  if (supply_type & kSupplyUserInfo) SupplyC2CUserInfo(task);
  if (supply_type & kSupplyGroupInfo) SupplyGroupInfo(task);
  if (supply_type & kSupplyLastMessage) SupplyLastMessage(task);
}

void ConversationInfoSupplement::SupplyC2CUserInfo(const TaskPtr& task) {
  std::vector<std::string> user_ids;
  user_ids.reserve(task->conversations.size());
  std::set<std::string> user_set;
  for (const auto& conversation : task->conversations) {
    if (conversation->conversation_type != 1) continue;
    user_ids.push_back(conversation->user_id);
    user_set.insert(conversation->user_id);
  }
  // The receive options come from the provider's cache and are applied right away; only the
  // profiles wait for an answer. Users the cache does not know keep the option they had.
  ReceiveMessageOptionMap options = user_provider_->GetCachedReceiveMessageOptions(user_set);
  for (const auto& conversation : task->conversations) {
    if (options.empty()) break;
    if (conversation->conversation_type != 1) continue;
    auto it = options.find(conversation->user_id);
    if (it != options.end()) conversation->c2c_receive_message_option = static_cast<int32_t>(it->second);
  }
  // Without a one-to-one conversation no answer will come to set the flag, so it is set here.
  if (user_ids.empty()) {
    task->user_info_done = true;
    return CheckAllDone(task);
  }
  user_provider_->GetUsersBriefInfo(
      user_ids, true,
      base::BindOnce(&ConversationInfoSupplement::OnGetUsersBriefInfo, weak_factory_.GetWeakPtr(), task));
}

// A failed look-up shows only as missing entries: those conversations keep their old profile
// fields, and the flag is set in any case so that the task goes on.
void ConversationInfoSupplement::OnGetUsersBriefInfo(TaskPtr task, int32_t /*code*/, const std::string& /*message*/,
                                                     const BriefUserInfoMap& infos) {
  for (const auto& conversation : task->conversations) {
    if (infos.empty()) break;
    if (conversation->conversation_type != 1) continue;
    auto it = infos.find(conversation->user_id);
    if (it == infos.end()) continue;
    conversation->tiny_id = it->second.tiny_id;
    conversation->remark = it->second.friend_remark;
    conversation->nick_name = it->second.nick_name;
    conversation->c2c_face_url = it->second.face_url;
  }
  task->user_info_done = true;
  CheckAllDone(task);
}

void ConversationInfoSupplement::SupplyGroupInfo(const TaskPtr& task) {
  std::vector<std::string> group_ids;
  for (const auto& conversation : task->conversations) {
    if (conversation->conversation_type == 2) group_ids.push_back(conversation->group_id);
  }
  if (group_ids.empty()) {
    task->group_info_done = true;
    return CheckAllDone(task);
  }
  group_provider_->GetBriefGroupInfo(
      group_ids, base::BindOnce(&ConversationInfoSupplement::OnGetBriefGroupInfo, weak_factory_.GetWeakPtr(), task));
}

// Copies the group data, then works out the sequences and the unread count. The order matters: the
// count is taken from the sequences as they stand after the merge with the server's values.
void ConversationInfoSupplement::OnGetBriefGroupInfo(TaskPtr task, int32_t /*code*/, const std::string& /*message*/,
                                                     const BriefGroupInfoMap& infos) {
  std::vector<im::ConversationKey> chat_rooms;
  for (const auto& conversation : task->conversations) {
    if (infos.empty()) break;
    if (conversation->conversation_type != 2) continue;
    auto it = infos.find(conversation->group_id);
    if (it == infos.end()) continue;
    const BriefGroupInfo& brief = it->second;
    conversation->group_name = brief.group_name;
    conversation->group_type = brief.group_type;
    conversation->is_topic = brief.is_support_topic;
    conversation->group_face_url = brief.face_url;
    conversation->group_self_name_card = brief.name_card;
    conversation->group_receive_message_option = static_cast<int32_t>(brief.message_receive_option);
    conversation->group_ignored_unread_sequence_count = static_cast<uint32_t>(brief.ignored_unread_sequence_count);
    // These groups keep no counters here, and their stored rows are deleted below. They stay in
    // the task's list, so the caller still receives them.
    if (brief.group_type == "AVChatRoom") {
      conversation->unread_message_count = 0;
      conversation->group_read_sequence = 0;
      conversation->group_latest_sequence = 0;
      chat_rooms.push_back(conversation->GetConversationKey());
      continue;
    }
    // The brief holds the next sequence to be given out, so 101 means the latest message is 100.
    // The test for 0 keeps the unsigned subtraction from wrapping to a huge number.
    const uint64_t latest = brief.next_message_sequence == 0 ? 0 : brief.next_message_sequence - 1;
    // A conversation that exists locally keeps its own sequences, except for topics, whose
    // sequences may only move forward. One that does not exist locally takes the server's values
    // as they are.
    if (conversation->IsLocalExist()) {
      if (IsTopicID(conversation->group_id)) {
        if (brief.next_message_sequence != 0 && latest > conversation->group_latest_sequence) {
          conversation->group_latest_sequence = latest;
        }
        if (brief.message_read_sequence > conversation->group_read_sequence) {
          conversation->group_read_sequence = brief.message_read_sequence;
        }
      }
    } else {
      conversation->group_latest_sequence = latest;
      conversation->group_read_sequence = brief.message_read_sequence;
      conversation->group_revoke_timestamp = brief.message_revoke_timestamp;
    }
    const uint64_t read_and_ignored =
        conversation->group_ignored_unread_sequence_count + conversation->group_read_sequence;
    // With latest 100, read 90 and 3 ignored, 93 are accounted for and 7 are unread. When the sum
    // is above the latest sequence the old count stays, since the subtraction would fall below
    // zero.
    if (read_and_ignored <= conversation->group_latest_sequence) {
      // Groups of this type show 0 unread unless the server configuration read by ReadServerConfig
      // turns their count on.
      if (brief.group_type == "ChatRoom" && !support_unread_count_for_meeting_) {
        conversation->unread_message_count = 0;
      } else {
        conversation->unread_message_count = conversation->group_latest_sequence - read_and_ignored;
      }
    }
  }
  if (!chat_rooms.empty()) {
    if (std::shared_ptr<ConversationStorage> storage = storage_.lock()) storage->DeleteConversationList(chat_rooms);
  }
  task->group_info_done = true;
  CheckAllDone(task);
}

// Splits the list by whether a valid last-message key is known: those are fetched by message key,
// the others by conversation key. Both answers add to |last_message_count|, which must reach the
// size of the task's list for this part to end.
void ConversationInfoSupplement::SupplyLastMessage(const TaskPtr& task) {
  // The task holds the conversations until it ends, so the answers refer to
  // them by plain pointers.
  std::vector<im::MessageKey> batch;
  KeyedConversations by_key;
  std::vector<im::Conversation*> single;
  std::vector<im::ConversationKey> single_keys;
  for (const auto& conversation : task->conversations) {
    if (conversation->last_message_key.IsValid()) {
      batch.push_back(conversation->last_message_key);
      by_key.emplace_back(conversation->GetConversationKey(), conversation.get());
    } else {
      single.push_back(conversation.get());
      single_keys.push_back(conversation->GetConversationKey());
    }
  }
  // Conversations of one key listed twice are answered once each: they
  // count as answered with the batch. The last one listed takes the answer.
  std::stable_sort(by_key.begin(), by_key.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // |unique_end| is one past the last entry kept. Entries A1, B1, A2 are sorted to A1, A2, B1; A2
  // then overwrites A1, leaving A2, B1. The sort has to be stable for the later one to win.
  auto unique_end = by_key.begin();
  for (auto it = by_key.begin(); it != by_key.end(); ++it) {
    if (unique_end != by_key.begin() && !((unique_end - 1)->first < it->first)) {
      *(unique_end - 1) = std::move(*it);
    } else {
      // Skipped when both point to the same entry, because moving an entry onto itself could lose
      // its key.
      if (unique_end != it) *unique_end = std::move(*it);
      ++unique_end;
    }
  }
  by_key.erase(unique_end, by_key.end());
  // Five conversations, three with a message key and two of those sharing a conversation key: 1 is
  // counted here, 2 with the batch answer and 2 with the other, which makes 5.
  task->last_message_count += batch.size() - by_key.size();
  // The conversations without a stored last-message key are asked for in
  // one call for the page, not one per conversation.
  if (!single.empty()) {
    message_provider_->GetLastMessageList(
        single_keys, base::BindOnce(&ConversationInfoSupplement::OnGetLastMessageList, weak_factory_.GetWeakPtr(),
                                    task, std::move(single)));
  }
  if (!batch.empty()) {
    message_provider_->GetLocalMessageList(
        batch, base::BindOnce(&ConversationInfoSupplement::HandleLastMessageListResponse, weak_factory_.GetWeakPtr(),
                              task, std::move(by_key)));
  } else {
    CheckLastMessageDone(task);
  }
}

void ConversationInfoSupplement::OnGetLastMessageList(TaskPtr task, std::vector<im::Conversation*> conversations,
                                                      int32_t /*code*/, const std::string& /*message*/,
                                                      LastMessageMap last_messages) {
  for (im::Conversation* conversation : conversations) {
    std::shared_ptr<im::Message> last_message;
    if (!last_messages.empty()) {
      auto it = last_messages.find(conversation->GetConversationKey());
      if (it != last_messages.end()) last_message = it->second;
    }
    // No last message on either side and a key already empty: nothing to
    // write (the conversations of a page were made on the database thread,
    // and a write here cost more than the look-up itself).
    if (last_message || conversation->last_message || !IsEmptyMessageKey(conversation->last_message_key)) {
      conversation->SetLastMessage(std::move(last_message));
    }
  }
  // Counts the conversations asked for, not the messages found, so an empty or failed answer does
  // not hold up the task.
  task->last_message_count += conversations.size();
  CheckLastMessageDone(task);
}

void ConversationInfoSupplement::HandleLastMessageListResponse(TaskPtr task, KeyedConversations by_key,
                                                               int32_t /*code*/, const std::string& /*message*/,
                                                               std::vector<std::shared_ptr<im::Message>> messages) {
  // Cleared first, so that a conversation whose message is not returned does not keep an outdated
  // one.
  for (auto& [key, conversation] : by_key) conversation->SetLastMessage(nullptr);
  for (const auto& message : messages) {
    if (!message) continue;
    const im::ConversationKey key = GetConversationKeyOfMessage(message.get());
    // The binary search needs |by_key| in the order SupplyLastMessage sorted it. It finds the
    // first entry not less than the key, so the test below still has to rule out a greater one.
    auto it = std::lower_bound(by_key.begin(), by_key.end(), key,
                               [](const auto& entry, const im::ConversationKey& k) { return entry.first < k; });
    if (it == by_key.end() || key < it->first) {
      NEROVA_LOG(kLogWarn, "conversation not found for message:%s", message->GetMessageUniqueID().c_str());
      continue;
    }
    it->second->SetLastMessage(message);
  }
  task->last_message_count += by_key.size();
  CheckLastMessageDone(task);
}

void ConversationInfoSupplement::CheckLastMessageDone(const TaskPtr& task) {
  // The flag makes further calls harmless once this part has ended; until then the count stays
  // below the list size while an answer is due.
  if (task->last_message_done || task->last_message_count < task->conversations.size()) return;
  task->last_message_done = true;
  CheckAllDone(task);
}

// |finished| lets the sender step start only once per task, whichever look-up comes last.
void ConversationInfoSupplement::CheckAllDone(const TaskPtr& task) {
  if (task->finished || !task->user_info_done || !task->group_info_done || !task->last_message_done) return;
  task->finished = true;
  SupplyMessageSenderUserInfo(task);
}

// Has to run after the look-ups: a one-to-one peer's profile is copied from the conversation,
// which OnGetUsersBriefInfo has filled by then. Only other people's messages in groups need a
// further request.
void ConversationInfoSupplement::SupplyMessageSenderUserInfo(const TaskPtr& task) {
  // The own profile is read once, and only when a last message may need it
  // (a page of conversations without last messages reads nothing).
  std::optional<im::UserInfo> self_info;
  std::vector<std::string> sender_ids;
  for (const auto& conversation : task->conversations) {
    im::Message* message = conversation->last_message.get();
    if (!message) continue;
    if (!self_info) self_info = GetSelfUserInfo();
    const im::UserInfo& self = *self_info;
    // Without a known own ID, a message with an empty sender must not pass for an own one.
    const bool from_self = !self.user_id.empty() && message->sender_user_id == self.user_id;
    if (conversation->conversation_type == 1) {
      if (message->sender_user_id == conversation->user_id) {
        message->sender_user_info.remark = conversation->remark;
        message->sender_user_info.nick_name = conversation->nick_name;
        message->sender_user_info.face_url = conversation->c2c_face_url;
      } else if (from_self) {
        message->sender_user_info.nick_name = self.nick_name;
        message->sender_user_info.face_url = self.face_url;
      }
    } else if (conversation->conversation_type == 2) {
      if (!message->is_message_sender) {
        sender_ids.push_back(message->sender_user_id);
      } else if (from_self) {
        message->sender_user_info.nick_name = self.nick_name;
        message->sender_user_info.face_url = self.face_url;
      }
    } else {
      NEROVA_LOG(kLogError, "Unexpected");
    }
  }
  if (sender_ids.empty()) return NotifyResult(task);
  user_provider_->FetchUsersBriefInfo(
      sender_ids, base::BindOnce(&ConversationInfoSupplement::OnFetchSenderInfo, weak_factory_.GetWeakPtr(), task));
}

// Repeats the selection made when the IDs were collected: group conversations whose last message
// came from someone else. Senders not found keep the information their message had.
void ConversationInfoSupplement::OnFetchSenderInfo(TaskPtr task, int32_t /*code*/, const std::string& /*message*/,
                                                   const BriefUserInfoMap& infos) {
  for (const auto& conversation : task->conversations) {
    im::Message* message = conversation->last_message.get();
    if (conversation->conversation_type != 2 || !message || message->is_message_sender) continue;
    auto it = infos.find(message->sender_user_id);
    if (it == infos.end()) continue;
    message->sender_user_info.remark = it->second.friend_remark;
    message->sender_user_info.nick_name = it->second.nick_name;
    message->sender_user_info.face_url = it->second.face_url;
  }
  NotifyResult(task);
}

// Last step of a task. A one-to-one conversation with nothing unread but no read time gets one:
// the time of its last message or, if that is 0, the current server time. Read times already set
// are left alone.
void ConversationInfoSupplement::NotifyResult(const TaskPtr& task) {
  // One server time for the whole list, read when first needed.
  uint64_t now = 0;
  for (const auto& conversation : task->conversations) {
    if (conversation->conversation_type != 1 || conversation->unread_message_count != 0 ||
        conversation->c2c_read_timestamp != 0) {
      continue;
    }
    const uint64_t message_time = GetMessageTime(conversation->last_message.get());
    if (message_time == 0 && now == 0) now = GetServerTimeSeconds();
    conversation->c2c_read_timestamp = message_time != 0 ? message_time : now;
  }
  // The conversations have been filled in place by now, so without a callback only the notice is
  // lost.
  if (!task->callback) {
    NEROVA_LOG(kLogError, "Unexpect here");
    return;
  }
  // The task ends here: its list goes to the caller instead of a copy.
  std::move(task->callback).Run(0, "OK", std::move(task->conversations));
}
