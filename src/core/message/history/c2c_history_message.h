// C2CHistoryMessage: one page of one-to-one history with a peer, merged
// from the stored messages and the server's (HistoryMessageList has the
// road). Stored messages are marked read from the conversation's read and
// receipt times; the cloud side is its own C2CCloudMessage; the fetched
// messages go to the delegate (the message center) for storing.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_C2C_HISTORY_MESSAGE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_C2C_HISTORY_MESSAGE_H_

#include <memory>
#include <string>

#include "core/message/history/c2c_cloud_message.h"
#include "core/message/history/c2c_history_message_delegate.h"
#include "core/message/history/history_message_list.h"

class C2CHistoryMessage : public HistoryMessageList {
 public:
  C2CHistoryMessage();
  ~C2CHistoryMessage() override;

  void SetDelegate(C2CHistoryMessageDelegate* delegate) { delegate_ = delegate; }
  void SetConversationProvider(ConversationProvider* provider) override;

  // Answers |callback| once (code, message, copies of the page's messages):
  // 6017 for an empty user ID or a count of 0, 7012 when a collaborator or
  // the conversation is missing, the cloud's code when a fetch fails.
  void GetHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                             Callback callback);

 private:
  void ReadLocal(const Task& task, MessageStorage* storage,
                 base::OnceCallback<void(int, const std::string&, Messages)> done) override;
  im::ConversationKey ConversationKeyOf(const Task& task) const override;
  void MarkRead(const im::Conversation& conversation, im::Message* message) const override;
  void FetchCloud(const Task& task, const im::MessageListGetOption& option, CloudCallback done) override;
  void DeliverCloudList(const Messages& messages) override;
  bool FollowsCloudReceipt() const override { return true; }
  void CancelCloud() override { cloud_->Cancel(); }

  C2CHistoryMessageDelegate* delegate_ = nullptr;
  std::unique_ptr<C2CCloudMessage> cloud_;
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_C2C_HISTORY_MESSAGE_H_
