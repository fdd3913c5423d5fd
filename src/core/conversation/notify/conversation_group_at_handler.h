// ConversationGroupAtHandler: keeps each group conversation's list of the
// unread messages that mention the user. Mentions arrive by group notify
// messages (sub type 97, one merge per mention element, event 10003) and
// with the joined groups and topics after login (event 10030); they go when
// the messages are read or cleared (event 10013), after the server has
// removed the notify messages that carried them ("im_open_msg.msg_remove").
// A removal the server refuses (or that fails on the way) leaves the
// mentions as they are, so the list never loses what the server still has.
// The list is stored with the draft in the "session" row's content, its
// presence in the row's flag, and changes are reported to the app.
//
// Logic thread only. Owned by ConversationManager; its collaborators are
// weak references handed over at Init; server answers are bound to a weak
// reference, and one that arrives after an Uninit (a logout) is dropped.
#ifndef NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_GROUP_AT_HANDLER_H_
#define NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_GROUP_AT_HANDLER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/group/group_at_info.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationStorage;
class NotifyCenter;

class ConversationGroupAtHandler {
 public:
  static constexpr char kRemoveCommand[] = "im_open_msg.msg_remove";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kDeleteGroupAtEvent = 10013;
  static constexpr int32_t kGroupAtInfoEvent = 10030;
  static constexpr uint32_t kGroupAtSubType = 97;

  explicit ConversationGroupAtHandler(NotifyCenter* notify_center = nullptr);
  ~ConversationGroupAtHandler();
  ConversationGroupAtHandler(const ConversationGroupAtHandler&) = delete;
  ConversationGroupAtHandler& operator=(const ConversationGroupAtHandler&) = delete;

  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationStorage> storage);
  void Uninit();

  // Event 10003: a group notify message of sub type 97.
  void OnReceiveGroupAtNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);
  // Event 10030: mention lists per group; |notify| false stores without
  // reporting a change.
  void OnUpdateGroupAtInfoList(const std::map<std::string, std::vector<im::GroupAtInfo>>& lists, bool notify);
  // Event 10013: the mentions of |keys| (by sequence), or all of them.
  void OnDeleteGroupAtInfo(const std::string& group_id, bool all, const std::vector<im::MessageKey>& keys);

  // Merges mentions of one group into its conversation.
  void ProcessGroupAtInfo(const std::vector<im::GroupAtInfo>& list, bool notify);

 private:
  void MergeGroupAtInfo(std::vector<im::GroupAtInfo> list, bool notify,
                        const std::shared_ptr<im::Conversation>& conversation);
  void HandleDeleteGroupAtInfo(bool all, std::set<uint64_t> sequences,
                               const std::shared_ptr<im::Conversation>& conversation);
  void RemoveGroupAtMessage(std::shared_ptr<im::Conversation> conversation, const std::vector<im::MessageKey>& keys,
                            std::set<uint64_t> sequences);
  void HandleRemoveGroupAtMessageResponse(uint64_t session, std::shared_ptr<im::Conversation> conversation,
                                          std::set<uint64_t> sequences, int32_t code, const std::string& message,
                                          im::basic::NQCopyOnWriteBuffer body);
  void RemoveGroupAtInfo(const std::shared_ptr<im::Conversation>& conversation, const std::set<uint64_t>& sequences);
  // Writes the content and flag columns of the conversation's row.
  void StoreGroupAtInfo(const im::Conversation& conversation);

  NotifyCenter* notify_center_;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool listening_ = false;
  uint64_t session_ = 0;

  base::WeakPtrFactory<ConversationGroupAtHandler> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_GROUP_AT_HANDLER_H_
