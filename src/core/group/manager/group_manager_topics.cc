// GroupManager: topic information joined with the topics' conversations,
// for the app's topic reads and for reporting changed topics.
#include <map>
#include <utility>

#include "core/engine/provider/conversation_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/manager/group_manager.h"
#include "platform/base/bind.h"

namespace {

constexpr char kManagerTopicsFile[] = "group_manager";
// Used both in the keys sent to the conversation provider and in conversations built here, so that
// the two agree on the type.
constexpr int32_t kGroupConversation = 2;

// The topic's mentions merged into its conversation's: a known sequence
// gains the types, a new one counts only past the read position.
void MergeMentions(const std::vector<im::GroupAtInfo>& mentions, im::Conversation* conversation) {
  // Entries appended in this loop are searched too, so two new mentions with one sequence end up
  // as a single entry holding the types of both.
  for (const im::GroupAtInfo& mention : mentions) {
    bool merged = false;
    for (im::GroupAtInfo& existing : conversation->group_at_info_list) {
      if (existing.at_message_sequence != mention.at_message_sequence) continue;
      // The types join whatever the read position is. An entry at sequence 10 with types {1} and a
      // mention at 10 with types {2} leave one entry at 10 with {1, 2}.
      existing.at_types.insert(mention.at_types.begin(), mention.at_types.end());
      merged = true;
      break;
    }
    // The test is strict, as the read position itself counts as read: with a position of 20, a
    // mention at 20 is dropped and one at 21 is added.
    if (!merged && mention.at_message_sequence > conversation->group_read_sequence) {
      conversation->group_at_info_list.push_back(mention);
    }
  }
}

// A conversation for a topic the conversation side does not hold yet.
std::shared_ptr<im::Conversation> ConversationFromTopic(const im::GroupInfo& topic) {
  auto conversation = std::make_shared<im::Conversation>();
  conversation->conversation_type = kGroupConversation;
  conversation->group_id = topic.group_id;
  const im::GroupMemberInfo& self = topic.self_member_info;
  // The last message sits at next_message_sequence - 1; read messages and those listed as ignored
  // are taken off it. With next 101, read 90 and two ignored, 101 - 1 - 2 - 90 gives 8. The casts
  // to signed come first because an unsigned subtraction would wrap to a huge count where the
  // result falls below zero.
  const int64_t unread = static_cast<int64_t>(topic.next_message_sequence) - 1 -
                         static_cast<int64_t>(self.ignored_unread_sequence.size()) -
                         static_cast<int64_t>(self.message_read_sequence);
  // A negative result counts as nothing unread: a topic with next 0 and read 0 gives -1 and is
  // stored as 0.
  conversation->unread_message_count = unread > 0 ? static_cast<uint64_t>(unread) : 0;
  for (const im::GroupAtInfo& mention : topic.group_at_info_list) {
    // Same strict comparison as in MergeMentions, but against the member's read position, and
    // mentions with equal sequences are not joined here.
    if (mention.at_message_sequence > self.message_read_sequence) conversation->group_at_info_list.push_back(mention);
  }
  return conversation;
}

}  // namespace

// The callback travels inside the bound step and comes back as its first argument. The weak
// pointer drops that step if the manager is gone by then, and in that case the callback does not
// run.
void GroupManager::GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                                  TopicInfosCallback callback) {
  topic_logic_->GetTopicInfoList(group_id, topic_ids,
                                 base::BindOnce(&GroupManager::SupplyConversationToTopicInfo,
                                                weak_factory_.GetWeakPtr(), std::move(callback)));
}

// First half of the join: sorts out the failed topics and asks for the conversations of the
// others. A null callback is allowed; the early answers below then do nothing, while the second
// half reports to the observer instead.
void GroupManager::SupplyConversationToTopicInfo(TopicInfosCallback callback, int32_t code,
                                                 const std::string& message,
                                                 const std::vector<im::GroupInfoGetResult>& results) {
  // Holds the callback by reference and uses it up when run, so each path may answer once. The
  // branches below return right after it, which leaves the callback intact for the query at the
  // end.
  auto answer = [&callback](int32_t answer_code, const std::string& answer_message,
                            const std::vector<im::GroupTopicInfo>& topics) {
    if (callback) std::move(callback).Run(answer_code, answer_message, topics);
  };
  if (code != 0) {
    Logger::Log(kLogError, kManagerTopicsFile, "SupplyConversationToTopicInfo", 0,
                FormatString("error_code:%d|error_message:%s", code, message.c_str()));
    return answer(code, message, {});
  }
  if (results.empty()) return answer(code, message, {});
  // Serves only the answers given without a query. Once one topic is good, the second half builds
  // the list anew from results, failed topics included, which keeps them in their original order.
  std::vector<im::GroupTopicInfo> failed;
  std::vector<im::ConversationKey> keys;
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code != 0) {
      im::GroupTopicInfo topic;
      topic.error_code = result.result_code;
      topic.error_message = result.result_message;
      topic.topic_info = result.group_info;
      failed.push_back(std::move(topic));
      continue;
    }
    im::ConversationKey key;
    key.conversation_type = kGroupConversation;
    key.conversation_id = result.group_id;
    keys.push_back(std::move(key));
  }
  // No keys means that each topic failed. The call as a whole still answers 0, and the reasons
  // stand in the error_code of the single topics.
  if (keys.empty()) return answer(0, "OK", failed);
  if (conversation_provider_ == nullptr) return answer(7012, "invalid conversation delegate", failed);
  // The bound step holds its own copy of results, because the reference passed in need not outlive
  // this call.
  conversation_provider_->GetConversationListByKeys(
      keys, base::BindOnce(&GroupManager::OnGetTopicConversations, weak_factory_.GetWeakPtr(), std::move(callback),
                           results));
}

// Second half of the join. The query's own code and message are left unnamed and unused: a topic
// whose conversation did not come back gets one built from its group info, and the overall answer
// is 0.
void GroupManager::OnGetTopicConversations(TopicInfosCallback callback, std::vector<im::GroupInfoGetResult> results,
                                           int32_t, const std::string&,
                                           std::vector<std::unique_ptr<im::Conversation>> conversations) {
  std::map<std::string, std::shared_ptr<im::Conversation>> by_group;
  for (const std::unique_ptr<im::Conversation>& conversation : conversations) {
    if (conversation == nullptr) continue;
    // emplace keeps the first conversation when two share a group ID.
    by_group.emplace(conversation->group_id, std::shared_ptr<im::Conversation>(conversation->Clone()));
  }
  std::vector<im::GroupTopicInfo> topics;
  topics.reserve(results.size());
  for (im::GroupInfoGetResult& result : results) {
    im::GroupTopicInfo topic;
    topic.error_code = result.result_code;
    topic.error_message = result.result_message;
    // Only group_info is moved out; the lookup below reads result.group_id, a separate field that
    // stays intact.
    topic.topic_info = std::move(result.group_info);
    auto found = by_group.find(result.group_id);
    if (found != by_group.end()) {
      topic.conversation = std::move(found->second);
      // The entry's pointer has just been moved away and is null. If it stayed, a second result
      // with the same group ID would find it and MergeMentions would follow a null pointer; with
      // it erased, that result takes the branch below.
      by_group.erase(found);
      MergeMentions(topic.topic_info.group_at_info_list, topic.conversation.get());
    } else if (result.result_code == 0) {
      topic.conversation = ConversationFromTopic(topic.topic_info);
    }
    topics.push_back(std::move(topic));
  }
  // Either the caller or the observer gets the topics, not both.
  if (callback) return std::move(callback).Run(0, "OK", topics);
  // The locked pointer keeps the observer alive through the whole loop, even if its owner lets go
  // of it during a call.
  std::shared_ptr<im::IMGroupObserver> observer = observer_.lock();
  if (observer == nullptr) return;
  for (const im::GroupTopicInfo& topic : topics) {
    observer->OnTopicChanged(GetCommunityIDFromTopicID(topic.topic_info.group_id), topic);
  }
}

// Sends one request per conversation rather than one for the list, so that each answer comes back
// bound to the conversation it belongs to.
void GroupManager::OnTopicConversationsChanged(const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
  for (const std::shared_ptr<im::Conversation>& conversation : conversations) {
    if (conversation == nullptr) continue;
    topic_logic_->GetTopicInfoList(GetCommunityIDFromTopicID(conversation->group_id), {conversation->group_id},
                                   base::BindOnce(&GroupManager::ProcessGroupTopicInfoUpdateNotify,
                                                  weak_factory_.GetWeakPtr(), conversation));
  }
}

void GroupManager::ProcessGroupTopicInfoUpdateNotify(std::shared_ptr<im::Conversation> conversation, int32_t code,
                                                     const std::string& message,
                                                     const std::vector<im::GroupInfoGetResult>& results) {
  if (results.empty()) {
    Logger::Log(kLogWarn, kManagerTopicsFile, "ProcessGroupTopicInfoUpdateNotify", 0,
                FormatString("error_code:%d|error_message:%s", code, message.c_str()));
    return;
  }
  // The request named a single topic, so the first result is the one wanted, and the check for an
  // empty list above is what makes front() valid.
  im::GroupTopicInfo topic;
  topic.error_code = 0;
  topic.topic_info = results.front().group_info;
  // A copy: the conversation side keeps changing its own.
  topic.conversation = std::shared_ptr<im::Conversation>(conversation->Clone());
  std::shared_ptr<im::IMGroupObserver> observer = observer_.lock();
  if (observer != nullptr) observer->OnTopicChanged(GetCommunityIDFromTopicID(topic.topic_info.group_id), topic);
}
