/*
 * Passes each engine event on to the app's observers, and also turns connection changes and server
 * pushes into bus events. Each Add method hands its own list to AddTo, which prunes and appends;
 * nearly every event method hands the matching list to ForEach, which walks a copy and makes the
 * calls before it returns. Delivery is therefore synchronous, on the thread that raised the event,
 * in the order of registration. The lists hold weak references only, so the app must own its
 * observers. The log list is the one shared between threads, and its two users take log_mutex_
 * only to copy or replace it, not while calling out.
 */
#include "core/engine/observer/im_observer_proxy.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/services/report/data_report.h"
#include "core/storage/notify/notify_center.h"

namespace {

// Used for both the log line and the data report in OnUserSigExpired, so the two carry the same
// text.
constexpr char kUserSigExpiredText[] =
    "The usersig has expired, you need to regenerate usersig and login again";
// Goes to the data report only; the log line in OnUserSigExpired has its own level, kLogWarn, so
// changing one does not change the other.
constexpr uint32_t kWarnReportLevel = 5;

// Drops the entries whose observer is gone or is |observer| itself, then
// appends |observer|; an observer already gone is not added (and nothing is
// dropped).
template <typename T>
void AddTo(std::vector<std::weak_ptr<T>>* list, std::weak_ptr<T> observer) {
  // The strong reference is held until the function returns. It keeps the observer alive between
  // this check and the append, and keeps its address from being reused while entries are compared
  // with it.
  const std::shared_ptr<T> added = observer.lock();
  // An empty weak pointer ends here too, so passing one neither clears the list nor unregisters
  // anyone.
  if (!added) return;
  for (auto it = list->begin(); it != list->end();) {
    // Locking once and testing the result avoids a gap in which an entry could pass an expiry
    // check and then die before the comparison.
    const std::shared_ptr<T> entry = it->lock();
    // Identity is the address of the T part of the object. With A and B alive and X gone, adding A
    // to [A, X, B] removes A and X and gives [B, A]: no observer is listed twice, but registering
    // again moves it to the end of the calling order.
    if (!entry || entry.get() == added.get()) {
      // erase returns the position of the next entry, so the iterator must not be advanced as
      // well; doing so would skip an entry, or step past the end after the last one was erased.
      it = list->erase(it);
    } else {
      ++it;
    }
  }
  // Appending after the loop keeps the new entry out of the duplicate check, which would otherwise
  // remove it again.
  list->push_back(std::move(observer));
}

// Calls |fn| on every live observer of a copy of |list|, in order; each is
// kept alive for its call.
template <typename T, typename Fn>
void ForEach(const std::vector<std::weak_ptr<T>>& list, Fn fn) {
  // A callback may register an observer on this very list, and the resulting erase or push_back
  // would invalidate the iterators of a loop over the original. If A in [A, B] registers itself
  // again, the list becomes [B, A], yet this loop still calls A and then B once each. The copy
  // holds weak references, so it does not prolong any observer's life.
  const std::vector<std::weak_ptr<T>> copy = list;
  for (const std::weak_ptr<T>& weak : copy) {
    // The lock is taken only when an observer's turn comes, so one destroyed by an earlier
    // callback is skipped. If the app drops its last reference during the call, the observer's
    // destructor runs here, after fn returns. A callback that raises another event on the same
    // list has that event delivered to everyone before the later observers see the first one.
    if (const std::shared_ptr<T> observer = weak.lock()) fn(*observer);
  }
}

}  // namespace

// The lists start empty, and events are not stored: whatever arrives before an observer is added
// is not replayed to it.
IMObserverProxy::IMObserverProxy() = default;
// Destroying the lists releases weak references only, so no observer is destroyed with the proxy.
IMObserverProxy::~IMObserverProxy() = default;

// Works in three steps: copy the list under the lock, prune and append on the copy without it,
// then put the copy back under the lock. A thread in OnLog thus sees either the whole old list or
// the whole new one. If the observer is already gone, AddTo changes nothing and the same entries
// are stored again.
void IMObserverProxy::AddLogObserver(std::weak_ptr<im::IMLogObserver> observer) {
  // Adds run on the logic thread only, so the list cannot change between
  // the copy and the store. The add itself runs outside the lock: dropping
  // an entry may destroy an observer, whose destructor may log.
  std::vector<std::weak_ptr<im::IMLogObserver>> list;
  {
    // This scope ends before AddTo runs. log_mutex_ is not recursive, so a log line written during
    // the add would otherwise come back through OnLog and try to lock it a second time on the same
    // thread.
    std::lock_guard<std::mutex> lock(log_mutex_);
    list = log_observers_;
  }
  AddTo(&list, std::move(observer));
  std::lock_guard<std::mutex> lock(log_mutex_);
  // The assignment releases the old entries under the lock, but these are weak references, so no
  // observer's destructor can run here.
  log_observers_ = std::move(list);
}

// Changes the member list in place, without a lock, so it must stay on the logic thread. A call
// from inside a callback is fine for the running delivery, which walks its own copy.
void IMObserverProxy::AddConnectionObserver(std::weak_ptr<im::IMConnectionObserver> observer) {
  AddTo(&connection_observers_, std::move(observer));
}

// These observers are called from NotifyKickedOffline and OnUserSigExpired. OnUserStatusChanged,
// despite its name, goes to the relationship observers.
void IMObserverProxy::AddUserStatusObserver(std::weak_ptr<im::IMUserStatusObserver> observer) {
  AddTo(&user_status_observers_, std::move(observer));
}

// The proxy implements this interface itself, as it does those for groups, conversations,
// messages, signaling and logs. It must not be registered in its own lists: an event would then be
// fanned out to the proxy again, without end.
void IMObserverProxy::AddRelationshipObserver(std::weak_ptr<im::IMRelationshipObserver> observer) {
  AddTo(&relationship_observers_, std::move(observer));
}

void IMObserverProxy::AddGroupObserver(std::weak_ptr<im::IMGroupObserver> observer) {
  AddTo(&group_observers_, std::move(observer));
}

void IMObserverProxy::AddConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) {
  AddTo(&conversation_observers_, std::move(observer));
}

void IMObserverProxy::AddMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) {
  AddTo(&message_observers_, std::move(observer));
}

void IMObserverProxy::AddSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer) {
  AddTo(&signaling_observers_, std::move(observer));
}

void IMObserverProxy::NotifyKickedOffline() {
  ForEach(user_status_observers_, [](im::IMUserStatusObserver& o) { o.OnKickedOffline(); });
}

void IMObserverProxy::NotifySyncServerStart() { OnSyncServerStart(); }

// The code is taken by value because OnSyncServerFinish wants a reference it could write to; the
// parameter serves as that variable, so the caller may pass a constant.
void IMObserverProxy::NotifySyncServerFinish(int32_t code, const std::string& message) {
  OnSyncServerFinish(code, message);
}

// Can run on several threads at once. No lock is held around the calls, so two threads logging
// together may be inside the same observer at the same time, and log observers have to cope with
// that.
void IMObserverProxy::OnLog(int level, const std::string& line) {
  std::vector<std::weak_ptr<im::IMLogObserver>> copy;
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    // Only weak references are copied under the lock, so a slow observer does not hold up other
    // threads that log or an add in progress.
    copy = log_observers_;
  }
  // Outside the lock: an observer may log, or register another observer.
  ForEach(copy, [&](im::IMLogObserver& o) { o.OnLog(level, line); });
}

void IMObserverProxy::OnConnecting() {
  // The bus event is posted before the app's observers are called; OnConnectSuccess keeps the same
  // order.
  NotifyCenter::GetInstance()->Post(kNetworkEvent, false);
  ForEach(connection_observers_, [](im::IMConnectionObserver& o) { o.OnConnecting(); });
}

void IMObserverProxy::OnConnectSuccess() {
  NotifyCenter::GetInstance()->Post(kNetworkEvent, true);
  ForEach(connection_observers_, [](im::IMConnectionObserver& o) { o.OnConnectSuccess(); });
}

// Posts nothing on the bus, and neither does OnConnectionClosed. After a successful connect the
// last kNetworkEvent posted here stays true until the next OnConnecting posts false.
void IMObserverProxy::OnConnectFailed(int32_t code, const std::string& message) {
  // Capturing by reference is enough here and in the other fan-outs, because ForEach finishes all
  // calls before the arguments go out of scope.
  ForEach(connection_observers_, [&](im::IMConnectionObserver& o) { o.OnConnectFailed(code, message); });
}

void IMObserverProxy::OnConnectionClosed() {
  ForEach(connection_observers_, [](im::IMConnectionObserver& o) { o.OnConnectionClosed(); });
}

void IMObserverProxy::OnUserSigExpired() {
  // The proxy is itself the logger's observer, so this line may come back through OnLog to the
  // app's log observers before OnUserSigExpired reaches the user-status observers below.
  NEROVA_LOG(kLogWarn, "%s", kUserSigExpiredText);
  DataReport::GetInstance()->ReportLogEvent(kWarnReportLevel, kUserSigExpiredText);
  ForEach(user_status_observers_, [](im::IMUserStatusObserver& o) { o.OnUserSigExpired(); });
}

void IMObserverProxy::OnReceivePush(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body) {
  // Walks no observer list: the raw push goes to the bus only, with the command and body as
  // separate arguments.
  NotifyCenter::GetInstance()->Post(kServerPushEvent, command, body);
}

void IMObserverProxy::OnGroupMessageNotice(std::unique_ptr<im::Message> message) {
  // A null message is dropped here, since the lambda below calls Clone on it for each observer.
  if (!message) return;
  // These go to the group observers, not the message observers. With three live observers three
  // clones are made, each handed over to its observer, and the original is destroyed on return;
  // with none alive, no clone is made.
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupMessageNotice(message->Clone()); });
}

// im::IMRelationshipObserver: plain fan-out.
void IMObserverProxy::OnSelfInfoUpdated(const im::UserInfo& info) {
  // All observers get a reference to the caller's object, here and in the other fan-outs with
  // const reference parameters. One that needs the data after its callback returns has to copy it.
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnSelfInfoUpdated(info); });
}
void IMObserverProxy::OnFriendInfoChanged(const std::vector<im::FriendInfo>& friends) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnFriendInfoChanged(friends); });
}
void IMObserverProxy::OnFriendListAdded(const std::vector<im::FriendInfo>& friends) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnFriendListAdded(friends); });
}
void IMObserverProxy::OnFriendListDeleted(const std::vector<std::string>& user_ids) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnFriendListDeleted(user_ids); });
}
void IMObserverProxy::OnBlackListAdded(const std::vector<im::FriendInfo>& friends) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnBlackListAdded(friends); });
}
void IMObserverProxy::OnBlackListDeleted(const std::vector<std::string>& user_ids) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnBlackListDeleted(user_ids); });
}
void IMObserverProxy::OnFriendApplicationListAdded(const std::vector<im::FriendApplication>& applications) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnFriendApplicationListAdded(applications); });
}
void IMObserverProxy::OnFriendApplicationListDeleted(const std::vector<std::string>& user_ids) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnFriendApplicationListDeleted(user_ids); });
}
void IMObserverProxy::OnFriendApplicationListRead() {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnFriendApplicationListRead(); });
}
// Sent to the relationship observers; user_status_observers_ is not involved.
void IMObserverProxy::OnUserStatusChanged(const std::vector<im::UserStatus>& statuses) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnUserStatusChanged(statuses); });
}
void IMObserverProxy::OnUserInfoChanged(const std::vector<im::UserInfo>& infos) {
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnUserInfoChanged(infos); });
}
void IMObserverProxy::OnAllReceiveMessageOptChanged(uint32_t option, uint32_t start_hour, uint32_t start_minute, uint32_t start_second, uint32_t start_time_stamp, uint32_t duration) {
  // Six arguments of the same type follow each other, so the compiler would not notice two of them
  // swapped; keep the order of the interface.
  ForEach(relationship_observers_, [&](im::IMRelationshipObserver& o) { o.OnAllReceiveMessageOptChanged(option, start_hour, start_minute, start_second, start_time_stamp, duration); });
}

// im::IMGroupObserver: plain fan-out.
void IMObserverProxy::OnMemberEnter(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnMemberEnter(group_id, members); });
}
void IMObserverProxy::OnMemberLeave(const std::string& group_id, const im::GroupMemberInfo& member) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnMemberLeave(group_id, member); });
}
void IMObserverProxy::OnMemberInvited(const std::string& group_id, const im::GroupMemberInfo& op_user, const std::vector<im::GroupMemberInfo>& members) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnMemberInvited(group_id, op_user, members); });
}
void IMObserverProxy::OnMemberKicked(const std::string& group_id, const im::GroupMemberInfo& op_user, const std::vector<im::GroupMemberInfo>& members) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnMemberKicked(group_id, op_user, members); });
}
void IMObserverProxy::OnGroupInfoChanged(const std::string& group_id, const std::vector<im::GroupInfoChangeItem>& changes) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupInfoChanged(group_id, changes); });
}
void IMObserverProxy::OnGroupAttributeChanged(const std::string& group_id, const std::map<std::string, std::string>& attributes, const std::set<std::string>& updated_keys, const std::set<std::string>& deleted_keys) {
  // updated_keys and deleted_keys have the same type, so exchanging them would still compile.
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupAttributeChanged(group_id, attributes, updated_keys, deleted_keys); });
}
void IMObserverProxy::OnMemberInfoChanged(const std::string& group_id, const std::vector<im::GroupMemberInfoChangeItem>& changes) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnMemberInfoChanged(group_id, changes); });
}
void IMObserverProxy::OnReceiveJoinApplication(const std::string& group_id, const im::GroupMemberInfo& applicant, const std::string& reason) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnReceiveJoinApplication(group_id, applicant, reason); });
}
void IMObserverProxy::OnApplicationProcessed(const std::string& group_id, const im::GroupMemberInfo& op_user, uint32_t& result, const std::string& reason) {
  // Each observer gets its own copy of the result it may change.
  ForEach(group_observers_, [&](im::IMGroupObserver& o) {
    // Without this copy a change by one observer would reach the next. If result is 1 and the
    // first observer writes 0, the second still gets 1, and the caller's variable is still 1
    // afterwards. No observer's change is passed back.
    uint32_t own_result = result;
    o.OnApplicationProcessed(group_id, op_user, own_result, reason);
  });
}
void IMObserverProxy::OnReceiveGroupApplication(int32_t type, const std::string& group_id, const im::GroupMemberInfo& op_user, const std::vector<im::GroupMemberInfo>& members, const std::string& reason) {
  // The type is passed on as received; nothing here interprets it or filters by it.
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnReceiveGroupApplication(type, group_id, op_user, members, reason); });
}
void IMObserverProxy::OnGroupReservedNotice(const std::string& group_id, const im::GroupMemberInfo& op_user, const std::vector<im::GroupMemberInfo>& members, const std::string& data) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupReservedNotice(group_id, op_user, members, data); });
}
void IMObserverProxy::OnGrantAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user, const std::vector<im::GroupMemberInfo>& members) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGrantAdministrator(group_id, op_user, members); });
}
void IMObserverProxy::OnRevokeAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user, const std::vector<im::GroupMemberInfo>& members) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnRevokeAdministrator(group_id, op_user, members); });
}
void IMObserverProxy::OnGroupCreated(const std::string& group_id) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupCreated(group_id); });
}
void IMObserverProxy::OnQuitFromGroup(const std::string& group_id) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnQuitFromGroup(group_id); });
}
void IMObserverProxy::OnGroupDismissed(const std::string& group_id, const im::GroupMemberInfo& op_user) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupDismissed(group_id, op_user); });
}
void IMObserverProxy::OnGroupRecycled(const std::string& group_id, const im::GroupMemberInfo& op_user) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupRecycled(group_id, op_user); });
}
void IMObserverProxy::OnReceiveRESTCustomData(const std::string& group_id, const std::string& custom_data) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnReceiveRESTCustomData(group_id, custom_data); });
}
void IMObserverProxy::OnTopicCreated(const std::string& group_id, const std::string& topic_id) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnTopicCreated(group_id, topic_id); });
}
void IMObserverProxy::OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnTopicDeleted(group_id, topic_ids); });
}
void IMObserverProxy::OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnTopicChanged(group_id, topic_info); });
}
void IMObserverProxy::OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupCounterChanged(group_id, counters); });
}
void IMObserverProxy::OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) {
  ForEach(group_observers_, [&](im::IMGroupObserver& o) { o.OnGroupCounterDeleted(group_id, keys); });
}

// im::IMConversationObserver: plain fan-out.
void IMObserverProxy::OnSyncServerStart() {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnSyncServerStart(); });
}
void IMObserverProxy::OnSyncServerFinish(int32_t& code, const std::string& message) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) {
    // Copied for the same reason as the result in OnApplicationProcessed: the interface lets an
    // observer write to the code. If the code is 0 and one observer sets its copy to 5, the others
    // and the caller still have 0.
    int32_t own_code = code;
    o.OnSyncServerFinish(own_code, message);
  });
}
void IMObserverProxy::OnNewConversation(const ConversationList& conversations) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnNewConversation(conversations); });
}
void IMObserverProxy::OnConversationChanged(const ConversationList& conversations) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationChanged(conversations); });
}
void IMObserverProxy::OnConversationDeleted(const std::vector<im::ConversationKey>& keys) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationDeleted(keys); });
}
void IMObserverProxy::OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) {
  // The filter is a raw pointer handed on unchecked, null included. The proxy does not own or keep
  // it, so an observer should use it only during the call.
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnTotalUnreadMessageCountChanged(filter, count); });
}
void IMObserverProxy::OnConversationGroupCreated(const std::string& group_name, const ConversationList& conversations) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationGroupCreated(group_name, conversations); });
}
void IMObserverProxy::OnConversationGroupDeleted(const std::string& group_name) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationGroupDeleted(group_name); });
}
void IMObserverProxy::OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) {
  // Both names are strings, so the order, old name first, is not checked by the compiler.
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationGroupNameChanged(old_name, new_name); });
}
void IMObserverProxy::OnConversationsAddedToGroup(const std::string& group_name, const ConversationList& conversations) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationsAddedToGroup(group_name, conversations); });
}
void IMObserverProxy::OnConversationsDeletedFromGroup(const std::string& group_name, const ConversationList& conversations) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnConversationsDeletedFromGroup(group_name, conversations); });
}
void IMObserverProxy::OnExperimentalNotify(const std::string& data) {
  ForEach(conversation_observers_, [&](im::IMConversationObserver& o) { o.OnExperimentalNotify(data); });
}

// im::IMMessageObserver: plain fan-out.
void IMObserverProxy::OnReceiveNewMessages(const MessageList& messages) {
  // The list holds shared pointers to non-const messages, and all observers receive the same
  // objects, so a change made by one is seen by those called later. OnGroupMessageNotice differs
  // in that it clones for each observer.
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveNewMessages(messages); });
}
void IMObserverProxy::OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) {
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveC2CReadReceipts(receipts); });
}
void IMObserverProxy::OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) {
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveGroupMessageReceipts(receipts); });
}
void IMObserverProxy::OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveMessageRevoked(revoked); });
}
void IMObserverProxy::OnReceiveMessageModified(const im::Message& message) {
  // The message is neither cloned nor shared here; the reference is the caller's and is good for
  // the length of the call only.
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveMessageModified(message); });
}
void IMObserverProxy::OnReceiveMessageExtensionsChanged(const im::MessageKey& key, const std::vector<im::MessageExtensionItem>& extensions) {
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveMessageExtensionsChanged(key, extensions); });
}
void IMObserverProxy::OnReceiveMessageExtensionsDeleted(const im::MessageKey& key, const std::vector<std::string>& extension_keys) {
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveMessageExtensionsDeleted(key, extension_keys); });
}
void IMObserverProxy::OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>& changes) {
  ForEach(message_observers_, [&](im::IMMessageObserver& o) { o.OnReceiveMessageReactionsChanged(changes); });
}

// im::IMSignalingObserver: plain fan-out.
void IMObserverProxy::OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter, const std::string& group_id, const std::vector<std::string>& invitees, const std::string& data) {
  // Four of the five arguments are strings, three of them in a row, so a wrong order would compile
  // unnoticed.
  ForEach(signaling_observers_, [&](im::IMSignalingObserver& o) { o.OnReceiveNewInvitation(invite_id, inviter, group_id, invitees, data); });
}
void IMObserverProxy::OnInviteeAccepted(const std::string& invite_id, const std::string& invitee, const std::string& data) {
  ForEach(signaling_observers_, [&](im::IMSignalingObserver& o) { o.OnInviteeAccepted(invite_id, invitee, data); });
}
void IMObserverProxy::OnInviteeRejected(const std::string& invite_id, const std::string& invitee, const std::string& data) {
  ForEach(signaling_observers_, [&](im::IMSignalingObserver& o) { o.OnInviteeRejected(invite_id, invitee, data); });
}
void IMObserverProxy::OnInvitationCancelled(const std::string& invite_id, const std::string& inviter, const std::string& data) {
  // The second argument is the inviter, whereas OnInviteeAccepted and OnInviteeRejected pass the
  // invitee in that place.
  ForEach(signaling_observers_, [&](im::IMSignalingObserver& o) { o.OnInvitationCancelled(invite_id, inviter, data); });
}
void IMObserverProxy::OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) {
  ForEach(signaling_observers_, [&](im::IMSignalingObserver& o) { o.OnInvitationTimeout(invite_id, invitees); });
}
void IMObserverProxy::OnInvitationModified(const std::string& invite_id, const std::string& data) {
  ForEach(signaling_observers_, [&](im::IMSignalingObserver& o) { o.OnInvitationModified(invite_id, data); });
}

