// GroupHistoryMessage: one page of a group's (or topic's) history, merged
// from the stored messages and the server's (HistoryMessageList has the
// road). Stored messages are marked read from the conversation's read
// sequence; the cloud side is its own GroupCloudMessage (answers 10007 and
// 10010 still count as fetched); the fetched messages go to the delegate
// (the message center) for storing. A sequence-list request is answered
// with as many messages as it lists and never pages.
//
// It keeps, from login to logout, the highest own message seen per group
// in cloud fetches with its sender name card; own messages in the answers
// carry that name card. A sequence-only position is moved by one in the
// request's copy of the option so that the message at it is part of the
// page; the caller's option is not changed.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_GROUP_HISTORY_MESSAGE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_GROUP_HISTORY_MESSAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/message/history/group_cloud_message.h"
#include "core/message/history/group_history_message_delegate.h"
#include "core/message/history/history_message_list.h"

class GroupHistoryMessage : public HistoryMessageList {
 public:
  GroupHistoryMessage();
  ~GroupHistoryMessage() override;

  void SetDelegate(GroupHistoryMessageDelegate* delegate) { delegate_ = delegate; }
  void SetConversationProvider(ConversationProvider* provider) override;
  void Uninit() override;

  // Answers |callback| once: 6017 for an empty group ID or a count of 0
  // (not a sequence-list request), 7012 when a collaborator or the
  // conversation is missing, the cloud's code when a fetch fails.
  void GetHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                             Callback callback);

 private:
  struct SelfSent {
    uint64_t sequence = 0;
    std::string name_card;
  };

  void ReadLocal(const Task& task, MessageStorage* storage,
                 base::OnceCallback<void(int, const std::string&, Messages)> done) override;
  im::ConversationKey ConversationKeyOf(const Task& task) const override;
  void MarkRead(const im::Conversation& conversation, im::Message* message) const override;
  void FetchCloud(const Task& task, const im::MessageListGetOption& option, CloudCallback done) override;
  bool IsCloudSuccess(int32_t code) const override;
  void OnCloudList(const Task& task, const Messages& messages) override;
  void DeliverCloudList(const Messages& messages) override;
  bool FollowsCloudReceipt() const override { return false; }
  bool MayPage(const Task& task) const override;
  size_t ResultLimit(const Task& task) const override;
  void DecorateResult(Task* task) override;
  void CancelCloud() override { cloud_->Cancel(); }

  GroupHistoryMessageDelegate* delegate_ = nullptr;
  std::unique_ptr<GroupCloudMessage> cloud_;
  std::map<std::string, SelfSent> self_sent_;
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_GROUP_HISTORY_MESSAGE_H_
