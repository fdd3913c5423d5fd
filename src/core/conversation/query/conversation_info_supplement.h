// ConversationInfoSupplement: completes listed conversations with what the
// table does not hold, through the engine's providers: the C2C peer's
// profile and receive option (supply bit 1), the group's brief information
// with sequences and unread count (bit 2), the last message (bit 4), and
// then the profile of each last message's sender. Chat-room (AVChatRoom)
// rows it meets are deleted from the table.
//
// Logic thread only; provider answers are bound to a weak reference, so a
// supplement destroyed meanwhile never answers. Owned (shared) by
// ConversationManager; the providers outlive it.
#ifndef NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_INFO_SUPPLEMENT_H_
#define NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_INFO_SUPPLEMENT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/conversation/query/supply_conversation_task.h"
#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/model/conversation/conversation.h"
#include "platform/base/weak_ptr.h"

class ConversationStorage;
class NotifyCenter;

class ConversationInfoSupplement {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using SupplyCallback = SupplyConversationTask::Callback;

  static constexpr uint32_t kSupplyUserInfo = 1;
  static constexpr uint32_t kSupplyGroupInfo = 2;
  static constexpr uint32_t kSupplyLastMessage = 4;
  static constexpr uint32_t kSupplyAll = 7;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;
  static const char kMeetingUnreadConfigKey[];

  // |notify_center| null: the process-wide bus.
  explicit ConversationInfoSupplement(NotifyCenter* notify_center = nullptr);
  virtual ~ConversationInfoSupplement();
  ConversationInfoSupplement(const ConversationInfoSupplement&) = delete;
  ConversationInfoSupplement& operator=(const ConversationInfoSupplement&) = delete;

  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { user_provider_ = provider; }
  void SetBriefGroupInfoProvider(BriefGroupInfoProvider* provider) { group_provider_ = provider; }
  void SetMessageProvider(MessageProvider* provider) { message_provider_ = provider; }
  void SetConversationStorage(std::weak_ptr<ConversationStorage> storage) { storage_ = std::move(storage); }

  // Reads "support_unread_count_for_meeting" now and on every event 10023.
  void Init();
  void Uninit();

  // Fills |conversations| in place by |supply_type| and answers (0, "OK",
  // the usable conversations) once every asked part is in. An empty list, a
  // type without bit 1, 2 or 4, a missing provider or no usable
  // conversation answers at once with the list unchanged.
  void SupplyConversationInfo(const ConversationList& conversations, uint32_t supply_type, SupplyCallback callback);

  // For tests: the server configuration value as last read.
  bool support_unread_count_for_meeting() const { return support_unread_count_for_meeting_; }

 private:
  using TaskPtr = std::shared_ptr<SupplyConversationTask>;
  // The conversations of a batch of stored last-message keys, by key (sorted,
  // one per key); the task keeps them alive.
  using KeyedConversations = std::vector<std::pair<im::ConversationKey, im::Conversation*>>;

  void ReadServerConfig();
  void SupplyC2CUserInfo(const TaskPtr& task);
  void OnGetUsersBriefInfo(TaskPtr task, int32_t code, const std::string& message, const BriefUserInfoMap& infos);
  void SupplyGroupInfo(const TaskPtr& task);
  void OnGetBriefGroupInfo(TaskPtr task, int32_t code, const std::string& message, const BriefGroupInfoMap& infos);
  void SupplyLastMessage(const TaskPtr& task);
  void OnGetLastMessageList(TaskPtr task, std::vector<im::Conversation*> conversations, int32_t code,
                            const std::string& message, LastMessageMap last_messages);
  void HandleLastMessageListResponse(TaskPtr task, KeyedConversations by_key, int32_t code, const std::string& message,
                                     std::vector<std::shared_ptr<im::Message>> messages);
  void CheckLastMessageDone(const TaskPtr& task);
  void CheckAllDone(const TaskPtr& task);
  void SupplyMessageSenderUserInfo(const TaskPtr& task);
  void OnFetchSenderInfo(TaskPtr task, int32_t code, const std::string& message, const BriefUserInfoMap& infos);
  void NotifyResult(const TaskPtr& task);

  NotifyCenter* const notify_center_;
  BriefUserInfoProvider* user_provider_ = nullptr;
  BriefGroupInfoProvider* group_provider_ = nullptr;
  MessageProvider* message_provider_ = nullptr;
  std::weak_ptr<ConversationStorage> storage_;
  bool support_unread_count_for_meeting_ = false;

  base::WeakPtrFactory<ConversationInfoSupplement> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_QUERY_CONVERSATION_INFO_SUPPLEMENT_H_
