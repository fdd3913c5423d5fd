// HistoryMessageList: the road one page of history takes, shared by the C2C
// and the group history (C2CHistoryMessage, GroupHistoryMessage): the
// stored page first, the conversation's read positions, then, when the
// option allows cloud messages, the network is up and a user is logged in,
// cloud fetches until the page is full (at most
// "request_count_for_get_history_message" more than the first, 3 when
// unset); fetched messages go to the owner's delegate for storing, stored
// copies are reconciled with the fetched ones, and both lists are merged by
// key (a stored message wins), sorted (newest first towards older
// messages, oldest first towards newer ones, equal times by sequence), cut
// to the count, given their senders' profiles and answered as copies.
//
// The caller's option is copied at the start and never changed. Every
// request is answered exactly once: Uninit (logout) answers the requests
// still under way with 7009 and drops everything they were waiting for,
// so nothing of them reaches the next user's session.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_HISTORY_MESSAGE_LIST_H_
#define NEROVA_CORE_MESSAGE_HISTORY_HISTORY_MESSAGE_LIST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/provider/brief_user_info_provider.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;
class MessageStorage;

class HistoryMessageList {
 public:
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kMissingCode = 7012;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr uint32_t kLastMessageStatusEvent = 10005;
  static constexpr char kRequestLimitKey[] = "request_count_for_get_history_message";
  static constexpr uint64_t kDefaultRequestLimit = 3;

  using Callback =
      base::OnceCallback<void(int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Message>>)>;
  using Messages = std::vector<std::shared_ptr<im::Message>>;
  using CloudCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const Messages& messages, bool all_fetched)>;

  HistoryMessageList(const HistoryMessageList&) = delete;
  HistoryMessageList& operator=(const HistoryMessageList&) = delete;
  virtual ~HistoryMessageList();

  virtual void SetConversationProvider(ConversationProvider* provider) { conversation_delegate_ = provider; }
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void Init() {}
  virtual void Uninit();

  size_t pending_count() const { return callbacks_.size(); }

 protected:
  // One request, handed from step to step.
  struct Task {
    uint64_t id = 0;
    std::string target;  // the peer or the group
    im::MessageListGetOption option;
    std::map<im::MessageKey, std::shared_ptr<im::Message>> local;
    std::map<im::MessageKey, std::shared_ptr<im::Message>> cloud;
    std::vector<std::unique_ptr<im::Message>> result;
    std::unique_ptr<im::MessageKey> last_message_key;
    std::unique_ptr<im::MessageKey> cursor;
    uint32_t request_count = 0;
    bool all_fetched = false;
  };

  HistoryMessageList();

  // Starts |task| (its option already the request's copy): keeps the
  // callback and reads the stored page.
  void Start(std::unique_ptr<Task> task, Callback callback);

  // ---- What differs between the C2C and the group history ----
  virtual void ReadLocal(const Task& task, MessageStorage* storage,
                         base::OnceCallback<void(int, const std::string&, Messages)> done) = 0;
  virtual im::ConversationKey ConversationKeyOf(const Task& task) const = 0;
  virtual void MarkRead(const im::Conversation& conversation, im::Message* message) const = 0;
  virtual void FetchCloud(const Task& task, const im::MessageListGetOption& option, CloudCallback done) = 0;
  // Codes of a cloud answer that still count as a success.
  virtual bool IsCloudSuccess(int32_t code) const { return code == 0; }
  // Sees every fetched list first (before dispatch).
  virtual void OnCloudList(const Task&, const Messages&) {}
  virtual void DeliverCloudList(const Messages& messages) = 0;
  // The stored read receipt follows the cloud's (C2C).
  virtual bool FollowsCloudReceipt() const = 0;
  // Whether a short page may be filled by more cloud fetches.
  virtual bool MayPage(const Task&) const { return true; }
  virtual size_t ResultLimit(const Task& task) const { return task.option.count; }
  // Last touches on the answer once the profiles are in.
  virtual void DecorateResult(Task*) {}
  virtual void CancelCloud() = 0;

  // Answers the request of |task_id| once; later calls do nothing.
  void Answer(uint64_t task_id, int32_t code, const std::string& message,
              std::vector<std::unique_ptr<im::Message>> result = {});

  ConversationProvider* conversation_delegate_ = nullptr;

 private:
  void OnGetLocalMessageList(std::unique_ptr<Task> task, int code, const std::string& message, Messages messages);
  void GetConversationInfo(std::unique_ptr<Task> task);
  void OnGetConversationInfo(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                             std::unique_ptr<im::Conversation> conversation);
  void RequestCloud(std::unique_ptr<Task> task, const im::MessageListGetOption& option);
  void OnGetCloudMessageList(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                             const Messages& messages, bool all_fetched);
  void CheckCloudMessageStatus(std::unique_ptr<Task> task, std::vector<im::MessageKey> keys);
  void OnGetCloudMessageStatus(std::unique_ptr<Task> task, int code, const std::string& message, Messages stored);
  void ContinueOrProcess(std::unique_ptr<Task> task);
  void ProcessMessageList(std::unique_ptr<Task> task);
  void SupplyUserInfo(std::unique_ptr<Task> task);
  void OnSupplyUserInfo(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                        const BriefUserInfoMap& infos);
  bool CloudAllowed(const Task& task) const;

  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  std::map<uint64_t, Callback> callbacks_;
  base::WeakPtrFactory<HistoryMessageList> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_HISTORY_MESSAGE_LIST_H_
