// ConversationUnreadInfo: keeps the unread count and read position of every
// conversation right and answers and reports total unread counts by
// filter. Inputs: the C2C and group unread records of the synchronisation
// after login (through the manager), the C2C unread records of later
// synchronisations (event 10006), and the app's questions and
// subscriptions. It owns no table: it changes the cache's conversations and
// the "session" rows through the storage, and reports changes through the
// event notifier and the observer's OnTotalUnreadMessageCountChanged.
//
// Totals are counted by one storage statement for all filters at once (the
// update timer): 250 ms after the last change or question, and at most one
// second after the first one not yet counted (a quarter of a second after
// a question that waits), so that a steady stream of changes cannot hold
// questions and change reports back. Repeated questions
// within one second of a count are answered from memory. A count answers
// only the questions asked before the first change made after its
// statement was posted (the statement may have missed the change); the
// later ones, and questions taken from memory, wait for the recount that
// change started.
//
// Conversations whose receive option is 2 (not receive) or 3 (receive
// without offline push) are left out of every total. The excluded peers and
// groups follow events 10018, 10020, 10021 and 10026 and are kept in the
// user's key/value store ("conversation_receive_option_excluded"), so a
// muted conversation stays out of the totals across logins and restarts
// before the modules that own the options report them again.
//
// A deletion of conversations (event 10034) counts again: a deleted
// conversation's unread messages leave every total. Received C2C messages
// deleted in the cloud (event 10019) leave their conversation's unread
// count when they were unread.
//
// Logic thread only. Owned by ConversationManager.
#ifndef NEROVA_CORE_CONVERSATION_UNREAD_CONVERSATION_UNREAD_INFO_H_
#define NEROVA_CORE_CONVERSATION_UNREAD_CONVERSATION_UNREAD_INFO_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"
#include "platform/base/coalescing_timer.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationInfoSupplement;
class ConversationStorage;
class NotifyCenter;

class ConversationUnreadInfo {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using UnreadCountCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                      const im::ConversationListFilter& filter, uint64_t count)>;

  static constexpr int32_t kC2CUnreadEvent = 10006;
  static constexpr int32_t kGroupUnreadEvent = 10008;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;
  static constexpr int32_t kNetworkChangedEvent = 10001;
  static constexpr int32_t kGroupReceiveOptionEvent = 10018;
  static constexpr int32_t kUserReceiveOptionEvent = 10020;
  static constexpr int32_t kMutedGroupsEvent = 10021;
  static constexpr int32_t kMutedUsersEvent = 10026;
  static constexpr int32_t kConversationsDeletedEvent = 10034;
  static constexpr int32_t kC2CMessagesDeletedEvent = 10019;
  static constexpr char kExcludedKey[] = "conversation_receive_option_excluded";
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr int kRecountDelayMs = 250;
  // The longest a change waits for its recount, and a question.
  static constexpr int kRecountMaxWaitMs = 1000;
  static constexpr int kQuestionMaxWaitMs = 250;
  static constexpr uint64_t kCountLifetimeMs = 1000;
  static constexpr uint64_t kNotCounted = ~uint64_t{0};

  explicit ConversationUnreadInfo(NotifyCenter* notify_center = nullptr);
  ~ConversationUnreadInfo();
  ConversationUnreadInfo(const ConversationUnreadInfo&) = delete;
  ConversationUnreadInfo& operator=(const ConversationUnreadInfo&) = delete;

  void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) { observer_ = std::move(observer); }
  void SetConversationCache(std::weak_ptr<ConversationCache> cache) { conversation_cache_ = std::move(cache); }
  void SetConversationEventNotifier(std::weak_ptr<ConversationEventNotifier> notifier) {
    conversation_event_notifier_ = std::move(notifier);
  }
  void SetConversationInfoSupplement(std::weak_ptr<ConversationInfoSupplement> supplement) {
    conversation_info_supplement_ = std::move(supplement);
  }
  void SetConversationStorage(std::weak_ptr<ConversationStorage> storage) { conversation_storage_ = std::move(storage); }

  void Init();
  // Answers every pending question with 7009 and forgets every count.
  void Uninit();

  void ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos, ResultCallback callback);
  void ProcessGroupUnreadInfo(bool is_login_synchronization, const std::vector<GroupUnreadInfo>& infos,
                              ResultCallback callback);
  void GetUnreadMessageCount(const im::ConversationListFilter& filter, UnreadCountCallback callback);
  void SubscribeUnreadMessageCount(const im::ConversationListFilter& filter);
  void UnsubscribeUnreadMessageCount(const im::ConversationListFilter& filter);
  bool GetC2CUnreadInfo(const std::string& user_id, C2CUnreadInfo* info) const;
  bool IsGroupUnreadInfoReady() const { return is_group_unread_ready_; }

  // Delegate entries of the manager.
  void OnConversationListLoaded();
  void OnUnreadMessageCleared();
  // Pending questions and subscriptions that name |old_name| follow the
  // group to |new_name|, with their callbacks and counts.
  void OnConversationGroupRenamed(const std::string& old_name, const std::string& new_name);

  // Receive-option events: 10018 one group, 10020 some peers, 10021 every
  // muted joined group, 10026 every muted peer.
  void OnUpdateGroupReceiveOption(const std::string& group_id, uint32_t option);
  void OnUpdateUserReceiveMessageOption(const std::map<std::string, uint32_t>& options);
  void OnUpdateMutedGroups(const std::set<std::string>& group_ids);
  void OnUpdateMutedUsers(const std::set<std::string>& user_ids);
  const std::set<std::string>& excluded_c2c_user_ids() const { return excluded_c2c_user_ids_; }
  const std::set<std::string>& excluded_group_ids() const { return excluded_group_ids_; }

  // Event 10006: C2C unread records of a later synchronisation.
  void OnUpdateC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos);
  // Event 10008: read positions moved by the group module.
  void OnUpdateGroupUnreadInfo(const std::vector<GroupUnreadInfo>& infos);
  // Event 10019: received messages of |user_id| deleted in the cloud.
  void OnUpdateC2CIgnoredUnreadMessage(const std::string& user_id, const std::vector<im::MessageKey>& keys);

  bool IsRecountScheduledForTesting() const { return update_timer_.IsRunning(); }
  void FireRecountForTesting() { update_timer_.FireNow(); }

 private:
  void UpdateServerConfig();
  void OnNetworkChanged(bool connected);
  void OnConversationsDeleted(const std::set<std::string>& user_ids, const std::set<std::string>& group_ids);
  void OnProcessC2CUnreadInfo(std::vector<C2CUnreadInfo> infos, ResultCallback callback, int32_t code,
                              const std::string& message, ConversationList conversations);
  void HandleUpdateC2CUnreadInfo(std::vector<C2CUnreadInfo> infos, int32_t code, const std::string& message,
                                 const ConversationList& conversations);
  void HandleUpdateC2CIgnoredUnreadMessage(std::vector<im::MessageKey> keys, int32_t code, const std::string& message,
                                           const ConversationList& conversations);
  void HandleUpdateGroupUnreadInfo(bool is_login_synchronization, std::vector<GroupUnreadInfo> infos,
                                   ResultCallback callback, int32_t code, const std::string& message,
                                   const ConversationList& conversations);
  // Runs |next| with the filter whose conversation group name is resolved
  // to its ID (code 0), or with kInterruptedCode when the session ended
  // while the group list was still loading; false when the storage is gone.
  bool ResolveGroupID(const im::ConversationListFilter& filter,
                      base::OnceCallback<void(int32_t code, im::ConversationListFilter)> next);
  void AddSubscription(int32_t code, im::ConversationListFilter filter);
  void RemoveSubscription(int32_t code, im::ConversationListFilter filter);
  void CheckUnreadMessageCountFromCache(UnreadCountCallback callback, const im::ConversationListFilter& filter);
  // Something counted changed: the totals are counted again.
  void UpdateUnreadMessageCount();
  // Starts or moves the recount (for a change or a question).
  void ScheduleRecount();
  void InternalUpdateUnreadMessageCount();
  // |counted_changes|: changes_ when the statement was posted.
  void OnGetUnreadMessageCountFromStorage(uint64_t counted_changes, int32_t code, const std::string& message,
                                          const std::map<im::ConversationListFilter, uint64_t>& totals);
  // Answers every waiting question with |code| (not 0).
  void FailPendingQuestions(int32_t code, const std::string& message);
  void NotifyUnreadMessageCountResult(UnreadCountCallback callback, int32_t code, const std::string& message,
                                      const im::ConversationListFilter& filter, uint64_t count);
  uint64_t GroupUnread(const im::Conversation& conversation) const;
  void RegisterReceiveOptionEvents();
  void LoadExcludedConversations();
  void OnLoadExcludedConversations(int32_t code, const std::string& message, const std::string& value);
  // The exclusions changed: stored, and counted again at once rather than
  // answered from the counts of before.
  void OnExcludedConversationsChanged();

  NotifyCenter* notify_center_;
  std::weak_ptr<im::IMConversationObserver> observer_;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationInfoSupplement> conversation_info_supplement_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  // A question waiting for a recount, with the changes made before it.
  struct Question {
    UnreadCountCallback callback;
    uint64_t changes = 0;
  };
  std::map<im::ConversationListFilter, std::vector<Question>> pending_requests_;
  std::map<im::ConversationListFilter, uint64_t> unread_counts_;
  uint64_t count_valid_until_ = 0;
  // Changes of what the totals count, ever made: a count whose statement was
  // posted at |n| misses none made before |n|.
  uint64_t changes_ = 0;
  std::set<std::string> excluded_c2c_user_ids_;
  std::set<std::string> excluded_group_ids_;
  // An event has set them since Init: the stored copy no longer applies.
  bool excluded_users_reported_ = false;
  bool excluded_groups_reported_ = false;
  base::CoalescingTimer update_timer_;
  bool support_unread_count_for_meeting_ = false;
  bool is_group_unread_ready_ = false;
  bool listening_ = false;
  std::map<std::string, C2CUnreadInfo> pending_c2c_unread_infos_;

  // Binds the running load of the stored exclusions only.
  base::WeakPtrFactory<ConversationUnreadInfo> load_weak_factory_{this};
  // Binds the recount under way only: a count of an ended session answers
  // no question of the next one.
  base::WeakPtrFactory<ConversationUnreadInfo> count_weak_factory_{this};
  base::WeakPtrFactory<ConversationUnreadInfo> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_UNREAD_CONVERSATION_UNREAD_INFO_H_
