// GroupCloudMessage: fetches a group's messages from the server
// ("group_open_svc.group_msg_get", "million_group_open_svc.group_msg_get"
// for community groups). This first form serves the group synchronisation:
// the newest |count| messages by sequence range, newest first, in one
// request. Range, time and sequence-list fetches of the history list come
// with the history.
//
// Owned by the group synchroniser; logic thread only. Answers that arrive
// after it is gone, or after Cancel, are dropped.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_GROUP_CLOUD_MESSAGE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_GROUP_CLOUD_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;

class GroupCloudMessage {
 public:
  static constexpr char kGroupGetCommand[] = "group_open_svc.group_msg_get";
  static constexpr char kCommunityGetCommand[] = "million_group_open_svc.group_msg_get";
  static constexpr int32_t kInvalidParameterCode = 6017;
  // The most messages one fetch asks for.
  static constexpr uint32_t kMaxCount = 1000;

  using Completion = base::OnceCallback<void(int32_t code, const std::string& message,
                                             const std::vector<std::shared_ptr<im::Message>>& messages,
                                             const std::set<uint32_t>& invisible_sequences)>;

  GroupCloudMessage();
  GroupCloudMessage(const GroupCloudMessage&) = delete;
  GroupCloudMessage& operator=(const GroupCloudMessage&) = delete;
  ~GroupCloudMessage();

  void SetConversationProvider(ConversationProvider* provider) { conversation_provider_ = provider; }

  // The newest option.count messages of |group_id| (the option's from
  // position and time range are not read yet). |completion| runs once.
  void GetCloudMessage(const std::string& group_id, const im::MessageListGetOption& option, Completion completion);
  // Drops every fetch in flight without answering it (the session ended).
  void Cancel() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  void OnResponse(Completion completion, int32_t code, const std::string& message,
                  im::basic::NQCopyOnWriteBuffer body);

  ConversationProvider* conversation_provider_ = nullptr;
  base::WeakPtrFactory<GroupCloudMessage> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_GROUP_CLOUD_MESSAGE_H_
