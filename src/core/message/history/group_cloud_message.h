// GroupCloudMessage: fetches the stored messages of one group, topic or
// community from the server ("group_open_svc.group_msg_get", and
// "million_group_open_svc.group_msg_get" for community groups). Three
// kinds, chosen by the option: from a position by sequence (or from the
// newest), by time range, or a list of sequences (cut into pages of
// "request_cloud_message_by_sequences_page_size", 20 when unset). It pages
// on its own until the request is satisfied, then marks the fetched
// messages read from the conversation's read sequence, converts tiny IDs to
// user IDs and answers once with the messages, the sequences the server
// reported without a message (invisible) and whether the whole history has
// been fetched.
//
// Owned by the group history and by the group synchroniser, one instance
// each; logic thread only. Cancel (at logout) drops every fetch in flight
// without an answer: the owner answers its own callers.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_GROUP_CLOUD_MESSAGE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_GROUP_CLOUD_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;

class GroupCloudMessage {
 public:
  static constexpr char kGroupGetCommand[] = "group_open_svc.group_msg_get";
  static constexpr char kCommunityGetCommand[] = "million_group_open_svc.group_msg_get";
  static constexpr char kPageSizeKey[] = "request_cloud_message_by_sequences_page_size";
  static constexpr uint64_t kDefaultPageSize = 20;
  static constexpr int32_t kInvalidParameterCode = 6017;
  // The most messages one request asks for.
  static constexpr uint32_t kMaxCount = 1000;
  // Pages of one fetch; a server that never completes cannot keep it going.
  static constexpr uint32_t kMaxPages = 100;

  // (code, message, messages, invisible sequences, is all fetched). Every
  // failure carries an empty list and set.
  using Completion = base::OnceCallback<void(int32_t code, const std::string& message,
                                             const std::vector<std::shared_ptr<im::Message>>& messages,
                                             const std::set<uint32_t>& invisible_sequences, bool all_fetched)>;

  // The sequences one request of a sequence list asks for: the server's
  // kPageSizeKey, kDefaultPageSize when it sets none.
  static uint64_t SequencesPageSize();

  GroupCloudMessage();
  GroupCloudMessage(const GroupCloudMessage&) = delete;
  GroupCloudMessage& operator=(const GroupCloudMessage&) = delete;
  ~GroupCloudMessage();

  void SetConversationProvider(ConversationProvider* provider) { conversation_provider_ = provider; }
  // |completion| runs once, on the logic thread, unless Cancel comes first.
  void GetCloudMessage(const std::string& group_id, const im::MessageListGetOption& option, Completion completion);
  void Cancel() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  struct Task {
    std::string group_id;
    im::MessageListGetOption option;
    uint32_t kind = 0;
    std::vector<std::shared_ptr<im::Message>> messages;
    std::set<uint32_t> invisible;
    bool all_fetched = false;
    std::vector<uint64_t> remaining;
    uint32_t pages = 0;
    Completion completion;
  };

  void RequestFromPosition(std::unique_ptr<Task> task, uint64_t count);
  void RequestByTimeRange(std::unique_ptr<Task> task, uint64_t count);
  void RequestBySequences(std::unique_ptr<Task> task);
  void Send(std::unique_ptr<Task> task, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body);
  void OnReceiveCloudMessageResponse(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                                     im::basic::NQCopyOnWriteBuffer body);
  void OnFromPositionPage(std::unique_ptr<Task> task, std::vector<std::shared_ptr<im::Message>> page,
                          std::set<uint32_t> invisible, bool complete_flag, bool all_flag);
  void OnTimeRangePage(std::unique_ptr<Task> task, std::vector<std::shared_ptr<im::Message>> page,
                       std::set<uint32_t> invisible, bool complete_flag, bool all_flag, uint64_t last_sequence,
                       uint32_t last_time);
  void Finish(std::unique_ptr<Task> task);
  void FinishOrAnswer(std::unique_ptr<Task> task);
  void OnGetConversationInfo(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                             std::unique_ptr<im::Conversation> conversation);
  static void Answer(std::unique_ptr<Task> task, int32_t code, const std::string& message);
  static uint64_t LowestReachedSequence(const Task& task);
  static void RemoveOutsideTimeRange(Task* task);

  ConversationProvider* conversation_provider_ = nullptr;
  base::WeakPtrFactory<GroupCloudMessage> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_GROUP_CLOUD_MESSAGE_H_
