// ClearUnreadMessage: marks every unread conversation read, on the server
// ("im_open_msg.read_all_msg") and locally, when the app asks for it, and
// repeats the local part when a notify message (sub type 99, element 22)
// tells this device that another device of the same user did so.
//
// One app request at a time ("last request is running", 6015) and at most
// one a second ("api call exceeds frequency limit", 7008). The local part
// changes only what the server accepted: C2C conversations when the server
// accepted the request, and the groups that the answer lists as cleared;
// a group the server refused keeps its unread count and mentions (logged),
// and a group the answer does not list stays as it is.
//
// Logic thread only; each step is bound to a weak reference and owns the
// request (ClearUnreadRequest). A request still under way at Uninit (a
// logout) is answered 7009 when its next step comes and changes nothing
// more, so that nothing of one user reaches the next user's list. Owned by
// ConversationManager; its collaborators are weak references handed over
// at Init.
#ifndef NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_H_
#define NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/message/message.h"
#include "platform/base/weak_ptr.h"

class ClearUnreadMessageDelegate;
class ConversationCache;
class ConversationEventNotifier;
class ConversationInfoSupplement;
class ConversationStorage;
class NotifyCenter;

class ClearUnreadMessage {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;

  static constexpr char kCommand[] = "im_open_msg.read_all_msg";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kGroupReadResetEvent = 10025;
  static constexpr uint32_t kClearUnreadSubType = 99;
  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kRunningCode = 6015;
  static constexpr int32_t kTooFrequentCode = 7008;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr uint64_t kMinIntervalMs = 1000;

  explicit ClearUnreadMessage(NotifyCenter* notify_center = nullptr);
  virtual ~ClearUnreadMessage();
  ClearUnreadMessage(const ClearUnreadMessage&) = delete;
  ClearUnreadMessage& operator=(const ClearUnreadMessage&) = delete;

  void SetDelegate(ClearUnreadMessageDelegate* delegate) { delegate_ = delegate; }
  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationInfoSupplement> supplement, std::weak_ptr<ConversationStorage> storage);
  // Stops listening for notify messages; a request in flight still ends
  // through its callbacks.
  void Uninit();

  void ClearAllUnreadMessage(bool clear_c2c, bool clear_group, ResultCallback callback);

  // Event 10003.
  void OnReceiveClearUnreadMessageNotify(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  struct ClearUnreadRequest {
    uint64_t session = 0;
    bool from_notification = false;
    bool clear_c2c = false;
    bool clear_group = false;
    ResultCallback callback;
    ConversationList conversations;
    std::map<std::string, uint64_t> requested_groups;
    std::map<std::string, uint64_t> applied_groups;
  };
  using RequestPtr = std::unique_ptr<ClearUnreadRequest>;

  void GetConversationListWithUnreadMessage(RequestPtr request);
  void OnGetConversationListWithUnreadMessage(RequestPtr request, int32_t code, const std::string& message,
                                              ConversationList list, uint64_t next_sequence, bool is_finished);
  void RequestClearUnread(RequestPtr request);
  void HandleClearUnreadResponse(RequestPtr request, int32_t code, const std::string& message,
                                 im::basic::NQCopyOnWriteBuffer body);
  void SupplyConversationInfo(RequestPtr request);
  void ClearLocalUnreadMessage(RequestPtr request, int32_t code, const std::string& message,
                               ConversationList conversations);
  void NotifyClearResult(RequestPtr request, int32_t code, const std::string& message);
  // False (after answering 7009) when the request began before the last
  // Uninit.
  bool IsCurrent(RequestPtr& request);

  NotifyCenter* notify_center_;
  ClearUnreadMessageDelegate* delegate_ = nullptr;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationInfoSupplement> conversation_info_supplement_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool listening_ = false;
  bool is_running_ = false;
  uint64_t session_ = 0;
  bool has_last_request_ = false;
  uint64_t last_request_time_ = 0;

  base::WeakPtrFactory<ClearUnreadMessage> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_H_
