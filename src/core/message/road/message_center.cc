#include "core/message/road/message_center.h"

#include <algorithm>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/delete/message_delete.h"
#include "core/message/history/c2c_history_message.h"
#include "core/message/extension/message_extension.h"
#include "core/message/history/group_history_message.h"
#include "core/message/send/sent_message_settler.h"
#include "core/message/media/message_element_download.h"
#include "core/message/modify/message_modify.h"
#include "core/message/query/message_query.h"
#include "core/message/reaction/message_reaction.h"
#include "core/message/read/message_read_report.h"
#include "core/message/receipt/message_read_receipt.h"
#include "core/message/translate/message_translate.h"
#include "core/message/translate/message_voice_recognition.h"
#include "core/message/revoke/message_revoke.h"
#include "core/message/search/message_search.h"
#include "core/message/relay/relay_message_list.h"
#include "core/message/longpoll/message_long_polling.h"
#include "core/message/road/message_dispatcher.h"
#include "core/message/road/message_receiver.h"
#include "core/message/road/message_source.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/message/send/message_sender.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/group_sequence_mark_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/sync/c2c_message_synchronizer.h"
#include "core/message/sync/group_message_synchronizer.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

constexpr int32_t kStatusNeedNotified = 7;

// Runs |done| once every one of |count| dispatched messages is settled.
class SettleCounter {
 public:
  SettleCounter(size_t count, base::OnceCallback<void(bool all_stored)> done)
      : left_(count), done_(std::move(done)) {}
  void Settle(bool stored) {
    all_stored_ = all_stored_ && stored;
    if (left_ > 0 && --left_ == 0 && done_) std::move(done_).Run(all_stored_);
  }

 private:
  size_t left_;
  bool all_stored_ = true;
  base::OnceCallback<void(bool all_stored)> done_;
};

constexpr int32_t kC2CMessageType = 1;
constexpr int32_t kGroupMessageType = 2;
constexpr int32_t kMultiSyncMessageType = 3;
constexpr uint32_t kOrdinarySubType = 6;
constexpr uint32_t kGroupTipsSubType = 20;

// A one-to-one message, also one the user sent from another device.
bool IsC2CMessage(const im::Message& message) {
  return message.message_type == kC2CMessageType ||
         (message.message_type == kMultiSyncMessageType && message.group_id.empty());
}

// A message that takes a place in its group's stored sequence: ordinary
// and tips messages of a group whose history the server keeps (not a live
// broadcast group, whose pushes may skip by design). A push need not name
// the group's type.
bool HasGroupSequence(const im::Message& message) {
  return message.message_type == kGroupMessageType && !message.is_xchatroom && !message.group_id.empty() &&
         !message.IsOnlineOnly() &&
         (message.message_sub_type == kOrdinarySubType || message.message_sub_type == kGroupTipsSubType) &&
         message.group_type != "AVChatRoom";
}

}  // namespace

MessageCenter::MessageCenter(Database* database)
    : message_storage_(std::make_shared<MessageStorage>(database)),
      repeat_message_checker_(std::make_shared<RepeatMessageChecker>()),
      receiver_(std::make_unique<MessageReceiver>()),
      dispatcher_(std::make_unique<MessageDispatcher>()),
      c2c_synchronizer_(std::make_unique<C2CMessageSynchronizer>()),
      group_synchronizer_(std::make_unique<GroupMessageSynchronizer>()),
      group_unstored_(std::make_unique<GroupSequenceMarkStorage>(database)),
      sender_(std::make_unique<MessageSender>()),
      sent_settler_(std::make_unique<SentMessageSettler>()),
      c2c_history_(std::make_unique<C2CHistoryMessage>()),
      group_history_(std::make_unique<GroupHistoryMessage>()),
      read_report_(std::make_unique<MessageReadReport>()),
      revoke_(std::make_unique<MessageRevoke>()),
      query_(std::make_unique<MessageQuery>()),
      read_receipt_(std::make_unique<MessageReadReceipt>()),
      translate_(std::make_unique<MessageTranslate>()),
      voice_recognition_(std::make_unique<MessageVoiceRecognition>()),
      delete_(std::make_unique<MessageDelete>()),
      modify_(std::make_unique<MessageModify>()),
      long_polling_(std::make_unique<MessageLongPolling>()) {
  long_polling_->SetDelegate(this);
  read_receipt_->SetDelegate(this);
  read_receipt_->SetMessageStorage(message_storage_);
  delete_->SetMessageStorage(message_storage_);
  modify_->SetMessageStorage(message_storage_);
  revoke_->SetDelegate(this);
  revoke_->SetMessageStorage(message_storage_);
  query_->SetMessageStorage(message_storage_);
  extension_->SetMessageStorage(message_storage_);
  reaction_->SetMessageStorage(message_storage_);
  c2c_history_->SetDelegate(this);
  c2c_history_->SetMessageStorage(message_storage_);
  group_history_->SetDelegate(this);
  group_history_->SetMessageStorage(message_storage_);
  read_report_->SetDelegate(this);
  read_report_->SetMessageStorage(message_storage_);
  sender_->SetMessageStorage(message_storage_);
  sender_->SetRepeatMessageChecker(repeat_message_checker_);
  sent_settler_->SetMessageStorage(message_storage_);
  repeat_message_checker_->SetMessageStorage(message_storage_);
  receiver_->SetDelegate(this);
  dispatcher_->SetMessageStorage(message_storage_);
  dispatcher_->SetRepeatMessageChecker(repeat_message_checker_);
  c2c_synchronizer_->SetDelegate(this);
  group_synchronizer_->SetDelegate(this);
  search_ = std::make_unique<MessageSearch>();
  search_->SetMessageStorage(message_storage_);
}

MessageCenter::~MessageCenter() {
  receiver_->SetDelegate(nullptr);
  c2c_synchronizer_->SetDelegate(nullptr);
  group_synchronizer_->SetDelegate(nullptr);
  c2c_history_->SetDelegate(nullptr);
  group_history_->SetDelegate(nullptr);
  read_report_->SetDelegate(nullptr);
  revoke_->SetDelegate(nullptr);
  read_receipt_->SetDelegate(nullptr);
  long_polling_->SetDelegate(nullptr);
  if (listening_) {
    NotifyCenter::GetInstance()->Unregister(kConversationLastMessageEvent, this);
    NotifyCenter::GetInstance()->Unregister(kNetworkChangedEvent, this);
    NotifyCenter::GetInstance()->Unregister(kLongPollingStartEvent, this);
    NotifyCenter::GetInstance()->Unregister(kGroupLeftEvent, this);
  }
}

void MessageCenter::SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) {
  message_observer_ = observer;
  modify_->SetMessageObserver(observer);
  extension_->SetMessageObserver(observer);
  reaction_->SetMessageObserver(observer);
  dispatcher_->SetMessageObserver(std::move(observer));
}

void MessageCenter::SetBriefUserInfoProvider(BriefUserInfoProvider* provider) {
  dispatcher_->SetBriefUserInfoProvider(provider);
  sender_->SetBriefUserInfoProvider(provider);
  c2c_history_->SetBriefUserInfoProvider(provider);
  group_history_->SetBriefUserInfoProvider(provider);
  revoke_->SetBriefUserInfoProvider(provider);
  query_->SetBriefUserInfoProvider(provider);
  reaction_->SetBriefUserInfoProvider(provider);
  read_receipt_->SetBriefUserInfoProvider(provider);
  modify_->SetBriefUserInfoProvider(provider);
  search_->SetBriefUserInfoProvider(provider);
}

void MessageCenter::SetBriefGroupMemberInfoProvider(BriefGroupMemberInfoProvider* provider) {
  read_receipt_->SetBriefGroupMemberInfoProvider(provider);
}

void MessageCenter::SetBriefGroupInfoProvider(BriefGroupInfoProvider* provider) {
  dispatcher_->SetBriefGroupInfoProvider(provider);
}

void MessageCenter::SetConversationProvider(ConversationProvider* provider) {
  dispatcher_->SetConversationProvider(provider);
  c2c_synchronizer_->SetConversationProvider(provider);
  group_synchronizer_->SetConversationProvider(provider);
  sender_->SetConversationProvider(provider);
  sent_settler_->SetConversationProvider(provider);
  c2c_history_->SetConversationProvider(provider);
  group_history_->SetConversationProvider(provider);
  read_report_->SetConversationProvider(provider);
  delete_->SetConversationProvider(provider);
}

void MessageCenter::Init() {
  message_storage_->Init();
  repeat_message_checker_->Init(SystemConfig::GetInstance()->GetLoginTimestamp());
  receiver_->Init();
  dispatcher_->Init();
  c2c_synchronizer_->Init();
  group_synchronizer_->Init();
  sender_->Init();
  c2c_history_->Init();
  group_history_->Init();
  read_report_->Init();
  revoke_->Init();
  query_->Init();
  read_receipt_->Init();
  translate_->Init();
  voice_recognition_->Init();
  delete_->Init();
  modify_->Init();
  search_->Init();
  extension_->Init();
  reaction_->Init();
  long_polling_->Init();
  full_sync_finished_ = false;
  login_sync_answered_ = false;
  held_pushes_.clear();
  group_holds_.Clear();
  pending_increase_sync_count_ = 0;
  sync_failures_ = 0;
  sync_retry_timer_.Stop();
  group_unstored_.Clear();
  waiting_for_group_marks_.clear();
  planned_groups_.clear();
  group_unstored_.Load(base::BindOnce(&MessageCenter::OnGroupMarksLoaded, weak_factory_.GetWeakPtr()));
  if (listening_) return;
  listening_ = true;
  NotifyCenter* center = NotifyCenter::GetInstance();
  center->Register(kConversationLastMessageEvent, this,
                   base::BindRepeating(&MessageCenter::OnSaveConversationLastMessage, weak_factory_.GetWeakPtr()));
  center->Register(kNetworkChangedEvent, this,
                   base::BindRepeating(&MessageCenter::OnNetworkChanged, weak_factory_.GetWeakPtr()));
  // The long polling lives as long as the center, which outlives these
  // registrations (they go at logout and destruction).
  MessageLongPolling* long_polling = long_polling_.get();
  center->Register(kLongPollingStartEvent, this,
                   base::BindRepeating(
                       [](MessageLongPolling* polling, const std::string& group_id, const std::string& key,
                          uint32_t start_sequence) { polling->StartLongPollingTask(group_id, key, start_sequence); },
                       long_polling));
  center->Register(kGroupLeftEvent, this, base::BindRepeating(&MessageCenter::OnGroupLeft, weak_factory_.GetWeakPtr()));
}

void MessageCenter::Uninit() {
  long_polling_->Uninit();
  // First, while the storage still serves this user: sends under way end.
  sender_->Uninit();
  sent_settler_->Uninit();
  c2c_history_->Uninit();
  group_history_->Uninit();
  read_report_->Uninit();
  revoke_->Uninit();
  query_->Uninit();
  read_receipt_->Uninit();
  translate_->Uninit();
  voice_recognition_->Uninit();
  delete_->Uninit();
  modify_->Uninit();
  search_->Uninit();
  extension_->Uninit();
  reaction_->Uninit();
  message_storage_->Uninit();
  repeat_message_checker_->Uninit();
  receiver_->Uninit();
  dispatcher_->Uninit();
  // Held pushes of the ended session go, before the synchronisers end their
  // runs: those ends let the pushes go that waited for them, which the
  // stopped road would take as the next session's work. Nothing is lost:
  // the server keeps C2C messages in the synchronisation, and the next
  // login fetches the group messages past the stored ones.
  held_pushes_.clear();
  release_budget_.Reset();
  group_holds_.Clear();
  c2c_synchronizer_->Uninit();
  group_synchronizer_->Uninit();
  group_sequences_.Clear();
  full_sync_finished_ = false;
  login_sync_answered_ = false;
  // What was known not stored stays in the database for the next login.
  group_unstored_.Clear();
  waiting_for_group_marks_.clear();
  planned_groups_.clear();
  pending_increase_sync_count_ = 0;
  sync_failures_ = 0;
  sync_retry_timer_.Stop();
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kConversationLastMessageEvent, this);
  NotifyCenter::GetInstance()->Unregister(kNetworkChangedEvent, this);
  NotifyCenter::GetInstance()->Unregister(kLongPollingStartEvent, this);
  NotifyCenter::GetInstance()->Unregister(kGroupLeftEvent, this);
}

// ---- Long polling of chat rooms ----

void MessageCenter::OnReceiveLongPollingMessages(const std::vector<std::shared_ptr<im::Message>>& messages) {
  for (const auto& message : messages) dispatcher_->Dispatch(message, kMessageSourceLongPolling);
}

void MessageCenter::OnReceiveLongPollingBroadcastMessages(
    const std::vector<std::shared_ptr<im::Message>>& messages) {
  for (const auto& message : messages) dispatcher_->Dispatch(message, kMessageSourceLongPollingBroadcast);
}

// ---- Sending ----

void MessageCenter::SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  SendMessageWithProgress(std::move(message), SendProgressCallback(), std::move(callback));
}

void MessageCenter::SendMessageWithProgress(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                                            OwnedMessageCallback callback) {
  // A group message the user sent takes its place in the group's sequence,
  // so the next push of another member is no gap.
  sender_->SendMessage(
      std::move(message), std::move(progress),
      base::BindOnce(
          [](base::WeakPtr<MessageCenter> center, OwnedMessageCallback callback, int32_t code,
             const std::string& text, std::unique_ptr<im::Message> result) {
            if (center && code == 0 && result != nullptr) {
              center->group_sequences_.Note(result->group_id, result->sequence);
            }
            if (callback) std::move(callback).Run(code, text, std::move(result));
          },
          weak_factory_.GetWeakPtr(), std::move(callback)));
}

void MessageCenter::CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback) {
  sender_->CancelSendingMessage(message_id, std::move(callback));
}

void MessageCenter::ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                             ResultCallback callback) {
  ClearLocalHistoryMessage(key, begin_time, end_time, true, std::move(callback));
}

// ---- History ----

void MessageCenter::GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                             ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  c2c_history_->GetHistoryMessageList(user_id, option, std::move(callback));
}

void MessageCenter::GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                               ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  group_history_->GetHistoryMessageList(group_id, option, std::move(callback));
}

void MessageCenter::OnGetC2CCloudMessage(const std::vector<std::shared_ptr<im::Message>>& messages) {
  for (const auto& message : messages) dispatcher_->Dispatch(message, kMessageSourceC2CCloud);
}

void MessageCenter::OnGetGroupCloudMessage(const std::vector<std::shared_ptr<im::Message>>& messages) {
  for (const auto& message : messages) dispatcher_->Dispatch(message, kMessageSourceGroupCloud);
}

// ---- Synchronisation control ----

void MessageCenter::SynchronizeC2CMessage(C2CUnreadInfoCallback callback) {
  // The synchroniser is owned by the center: plain pointer. Refused while
  // an earlier run goes on (6015), it runs once more after that one, which
  // may have read its last page before what this connection missed.
  const bool started = c2c_synchronizer_->Synchronize(
      false, base::BindOnce(
                 [](MessageCenter* center, C2CUnreadInfoCallback callback, int32_t code, const std::string& message,
                    const std::vector<C2CUnreadInfo>& infos) {
                   center->full_sync_finished_ = true;
                   center->login_sync_answered_ = true;
                   // What this login synchronised has settled the rows it
                   // could; the server's history settles the rest.
                   if (code == 0) {
                     center->sent_settler_->Start(SystemConfig::GetInstance()->GetLoginTimestamp(),
                                                  GetSelfUserID());
                   }
                   if (callback) std::move(callback).Run(code, message, infos);
                   // A run that did not start (another one is under way)
                   // or has ended lets the pushes go that waited for it.
                   center->ReleaseHeldPushes();
                 },
                 base::Unretained(this), std::move(callback)));
  if (!started) ++pending_increase_sync_count_;
}

void MessageCenter::OnReceiveS2CMessage(bool need_sync, const std::vector<std::shared_ptr<im::Message>>& messages) {
  for (const auto& message : messages) {
    // An online-only message (typing, signalling) is in no synchronisation:
    // it waits for none.
    if (IsC2CMessage(*message) && !message->IsOnlineOnly() && HoldsC2CPushes()) {
      held_pushes_.push_back(message);
      continue;
    }
    if (!message->group_id.empty() && !IsC2CMessage(*message)) {
      ReceiveGroupPush(message);
      continue;
    }
    DispatchPush(message);
  }
  if (!need_sync) return;
  StartIncreaseSynchronize();
}

void MessageCenter::DispatchPush(const std::shared_ptr<im::Message>& message) {
  dispatcher_->Dispatch(message, kMessageSourcePush,
                        base::BindOnce(&MessageCenter::OnPushSettled, weak_factory_.GetWeakPtr(), message));
}

bool MessageCenter::WaitsForC2CSynchronization() const {
  return !login_sync_answered_ || c2c_synchronizer_->running();
}

bool MessageCenter::HoldsC2CPushes() const { return WaitsForC2CSynchronization() || !held_pushes_.empty(); }

void MessageCenter::ReleaseHeldPushes() {
  if (WaitsForC2CSynchronization()) return;
  // A slice a turn; a run that starts meanwhile holds the rest again.
  for (size_t n = release_budget_.Take(held_pushes_.size()); n > 0 && !WaitsForC2CSynchronization(); --n) {
    std::shared_ptr<im::Message> message = std::move(held_pushes_.front());
    held_pushes_.pop_front();
    DispatchPush(message);
  }
  if (held_pushes_.empty()) return release_budget_.Idle();
  if (WaitsForC2CSynchronization()) return;
  release_budget_.Yield(base::BindOnce(&MessageCenter::ReleaseHeldPushes, weak_factory_.GetWeakPtr()));
}

void MessageCenter::ReceiveGroupPush(std::shared_ptr<im::Message> message) {
  if (group_holds_.MustWait(message->group_id)) {
    if (!group_holds_.Hold(message)) SpillGroupPush(message);
    return;
  }
  if (!DispatchGroupPush(message)) group_holds_.HoldFirst(std::move(message));
}

void MessageCenter::SpillGroupPush(const std::shared_ptr<im::Message>& message) {
  // Held in the database instead of in memory: known as not stored, and
  // fetched once the pushes of the group held before it have gone. One
  // without a place in the group's sequence is in no fetch: it goes now.
  if (!HasGroupSequence(*message) || message->sequence == 0) return DispatchPush(message);
  group_unstored_.Add(message->group_id, message->sequence, message->sequence);
  group_holds_.Spill(message->group_id, message->sequence);
}

void MessageCenter::FetchSpilledPushes(const std::string& group_id, uint64_t spilled) {
  // From the sequence after the last one heard up to the newest push not
  // held (those between were spilled too, or lost on the way).
  const std::optional<GroupSequenceTracker::Gap> gap = group_sequences_.Receive(group_id, spilled);
  FetchGroupRange(group_id, gap ? gap->first : spilled, spilled, GroupMessageSynchronizer::RangeKind::kGap);
}

bool MessageCenter::DispatchGroupPush(const std::shared_ptr<im::Message>& message) {
  if (HasGroupSequence(*message)) {
    // A tip of a group the user is not in is not stored, so it moves no
    // mark: a later tip's gap would fetch that group's messages and store
    // them. One that names the user is stored and marks its sequence, but
    // the messages before it are not fetched: the user was not in the group
    // for them.
    bool about_user = false;
    if (dispatcher_->IsTipOfGroupNotJoined(*message, &about_user)) {
      if (about_user) group_sequences_.Note(message->group_id, message->sequence);
    } else if (const auto gap = group_sequences_.Receive(message->group_id, message->sequence)) {
      // The whole gap is known and fetched (a sequence damaged on the way
      // ends its fetch after a stretch without messages).
      FetchGroupRange(message->group_id, gap->first, gap->last, GroupMessageSynchronizer::RangeKind::kGap);
      return false;
    }
  }
  DispatchPush(message);
  return true;
}

void MessageCenter::FetchGroupRange(const std::string& group_id, uint64_t first, uint64_t last,
                                    GroupMessageSynchronizer::RangeKind kind, uint32_t tries) {
  // All of it is known not stored until its rows are written; what the
  // fetch does not reach waits for the next synchronisation. A fetch of the
  // group under way takes it in, older sequences first.
  group_unstored_.Add(group_id, first, last);
  group_holds_.FetchStarted(group_id);
  group_synchronizer_->FetchGroupRange(
      group_id, first, last, kind, tries,
      base::BindRepeating(
          [](base::WeakPtr<MessageCenter> center, const std::string& group_id, uint64_t first, uint64_t last) {
            if (center) center->group_unstored_.Stored(group_id, first, last);
          },
          weak_factory_.GetWeakPtr(), group_id),
      base::BindOnce(&MessageCenter::OnGroupFetchEnded, weak_factory_.GetWeakPtr(), group_id));
}

void MessageCenter::OnGroupFetchEnded(const std::string& group_id, bool) {
  group_holds_.FetchEnded(group_id);
  // Later, not inside the fetch's answer: a push that must wait again
  // starts its own fetch, which may answer at once.
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&MessageCenter::ReleaseGroupPushes, weak_factory_.GetWeakPtr(), group_id));
}

void MessageCenter::ReleaseGroupPushes(const std::string& group_id) {
  while (std::shared_ptr<im::Message> next = group_holds_.TakeNext(group_id)) {
    if (!DispatchGroupPush(next)) {
      group_holds_.HoldFirst(std::move(next));
      return;
    }
  }
  if (const std::optional<uint64_t> spilled = group_holds_.TakeSpilled(group_id)) {
    FetchSpilledPushes(group_id, *spilled);
  }
}

void MessageCenter::OnGroupLeft(const std::string& group_id) {
  long_polling_->StopLongPollingTask(group_id);
  if (!group_unstored_.loaded()) {
    // After the synchronisation's calls that wait for the marks: a fetch
    // they start for the group ends too.
    waiting_for_group_marks_.push_back(
        base::BindOnce(&MessageCenter::ForgetGroup, weak_factory_.GetWeakPtr(), group_id));
    return;
  }
  ForgetGroup(group_id);
}

void MessageCenter::ForgetGroup(const std::string& group_id) {
  // The server refuses a former member: a fetch under way ends now, and
  // what was known not stored goes with the mark, so that a later member
  // of the group fetches nothing of the time between.
  group_synchronizer_->EndGroupFetches(group_id);
  group_unstored_.Forget(group_id);
  group_sequences_.Forget(group_id);
  planned_groups_.erase(group_id);
  // Pushed while the user was a member: they go, in their order.
  for (const std::shared_ptr<im::Message>& message : group_holds_.Drop(group_id)) DispatchPush(message);
}

void MessageCenter::GroupSynchronizationPlanned() {
  if (!group_unstored_.loaded()) {
    waiting_for_group_marks_.push_back(
        base::BindOnce(&MessageCenter::GroupSynchronizationPlanned, weak_factory_.GetWeakPtr()));
    return;
  }
  planned_groups_.clear();
  if (group_holds_.open()) return;
  group_holds_.Open();
  for (const std::string& group_id : group_holds_.Groups()) ReleaseGroupPushes(group_id);
}

void MessageCenter::OnPushSettled(const std::shared_ptr<im::Message>& message, bool stored) {
  if (stored || GetSelfLoginStatus() != kLoginStatusLogined) return;
  // Its row could not be written: nothing else brings it back (a group's
  // later pushes close no gap, a C2C push moves no cookie), so it is asked
  // for again now. A fetch that fails as well asks no more (a failed C2C
  // run is tried again a bounded number of times).
  NEROVA_LOG(kLogWarn, "pushed message not stored, fetching it again|message_id:%s",
             message->GetMessageUniqueID().c_str());
  if (message->message_type == kGroupMessageType) {
    // One try: a failing database would otherwise hold the group's later
    // pushes through every retry of every push. The sequence stays known
    // as not stored, for the next synchronisation.
    if (HasGroupSequence(*message)) {
      FetchGroupRange(message->group_id, message->sequence, message->sequence,
                      GroupMessageSynchronizer::RangeKind::kGap, 1);
    }
    return;
  }
  StartIncreaseSynchronize();
}

void MessageCenter::StartIncreaseSynchronize() {
  if (!full_sync_finished_) {
    // The full synchronisation of this connection has not answered yet: the
    // wish waits for it instead of being dropped, as its pages may have been
    // read before what this push lost.
    NEROVA_LOG(kLogInfo, "increase-synchronize waits for the full-synchronize|pending:%u",
               pending_increase_sync_count_ + 1);
    ++pending_increase_sync_count_;
    return;
  }
  const bool started = c2c_synchronizer_->Synchronize(
      true, base::BindOnce(&MessageCenter::OnIncreaseSynchronized, base::Unretained(this)));
  if (started) {
    pending_increase_sync_count_ = 0;
  } else {
    ++pending_increase_sync_count_;
  }
}

void MessageCenter::OnIncreaseSynchronized(int32_t, const std::string&, const std::vector<C2CUnreadInfo>& infos) {
  NotifyCenter::GetInstance()->Post(kC2CUnreadEvent, infos);
}

void MessageCenter::OnSynchronizeC2CMessage(const std::vector<std::shared_ptr<im::Message>>& messages,
                                            base::OnceCallback<void(bool all_stored)> stored) {
  if (messages.empty()) {
    if (stored) std::move(stored).Run(true);
    return;
  }
  auto counter = std::make_shared<SettleCounter>(messages.size(), std::move(stored));
  for (const auto& message : messages) {
    dispatcher_->Dispatch(message, kMessageSourceC2CSync,
                          base::BindOnce(&SettleCounter::Settle, counter));
  }
}

void MessageCenter::OnSynchronizeC2CMessageFinish(bool success) {
  // What the run delivered is announced; the pushes held meanwhile follow,
  // before any later run.
  ReleaseHeldPushes();
  if (!success) return ScheduleSynchronizeRetry();
  sync_failures_ = 0;
  sync_retry_timer_.Stop();
  if (pending_increase_sync_count_ == 0) return;
  pending_increase_sync_count_ = 0;
  StartIncreaseSynchronize();
}

void MessageCenter::ScheduleSynchronizeRetry() {
  // Logged out or being logged out: the next login synchronises anyway.
  if (GetSelfLoginStatus() != kLoginStatusLogined) return;
  if (sync_failures_ >= kMaxSyncRetries) {
    NEROVA_LOG(kLogError, "c2c synchronize failed, no more retries|failures:%u", sync_failures_);
    return;
  }
  base::TimeDelta delay = kFirstSyncRetryDelay;
  for (uint32_t i = 0; i < sync_failures_ && delay < kMaxSyncRetryDelay; ++i) delay = delay * 2;
  if (delay > kMaxSyncRetryDelay) delay = kMaxSyncRetryDelay;
  ++sync_failures_;
  NEROVA_LOG(kLogWarn, "c2c synchronize failed, trying again|failures:%u|delay:%lldms", sync_failures_,
             static_cast<long long>(delay.InMilliseconds()));
  // A try the timer makes while a run goes on (or before the full
  // synchronisation answered) is kept pending like any other.
  sync_retry_timer_.Start(FROM_HERE, delay,
                          base::BindOnce(&MessageCenter::StartIncreaseSynchronize, weak_factory_.GetWeakPtr()));
}

bool MessageCenter::c2c_synchronizer_running() const { return c2c_synchronizer_->running(); }

void MessageCenter::OnNetworkChanged(bool connected) {
  if (!connected) full_sync_finished_ = false;
}

// ---- Groups ----

void MessageCenter::SynchronizeGroupMessage(const std::string& group_id, uint32_t count, uint32_t time_period,
                                            uint64_t latest_sequence) {
  if (!group_unstored_.loaded()) {
    waiting_for_group_marks_.push_back(base::BindOnce(&MessageCenter::SynchronizeGroupMessage,
                                                      weak_factory_.GetWeakPtr(), group_id, count, time_period,
                                                      latest_sequence));
    return;
  }
  planned_groups_.insert(group_id);
  if (latest_sequence == 0 || count == 0) {
    // Nothing to tell the range by: the newest messages, whatever they are.
    group_holds_.FetchStarted(group_id);
    group_synchronizer_->SynchronizeGroupMessage(
        group_id, count, time_period, latest_sequence,
        base::BindOnce(&MessageCenter::OnGroupFetchEnded, weak_factory_.GetWeakPtr(), group_id));
    return;
  }
  // The newest |count| up to the latest; and from the lowest message known
  // not stored, however far below (a fetch an earlier session gave up, or
  // did not finish).
  const uint64_t first = latest_sequence >= count ? latest_sequence - count + 1 : 1;
  group_unstored_.Bound(group_id, latest_sequence);
  const std::optional<uint64_t> lowest = group_unstored_.Lowest(group_id);
  if (time_period == 0 || (lowest && *lowest < first)) {
    return FetchGroupRange(group_id, lowest ? std::min(*lowest, first) : first, latest_sequence,
                           GroupMessageSynchronizer::RangeKind::kSynchronization);
  }
  // Within a time period: one fetch; the range it stands for is known not
  // stored until that fetch has stored what it brought.
  group_unstored_.Add(group_id, first, latest_sequence);
  group_holds_.FetchStarted(group_id);
  group_synchronizer_->SynchronizeGroupMessage(
      group_id, count, time_period, latest_sequence,
      base::BindOnce(
          [](base::WeakPtr<MessageCenter> center, const std::string& group_id, uint64_t first, uint64_t last,
             bool complete) {
            if (!center) return;
            if (complete) center->group_unstored_.Stored(group_id, first, last);
            center->OnGroupFetchEnded(group_id, complete);
          },
          weak_factory_.GetWeakPtr(), group_id, first, latest_sequence));
}

void MessageCenter::NoteGroupLatestSequence(const std::string& group_id, uint64_t sequence) {
  if (!group_unstored_.loaded()) {
    waiting_for_group_marks_.push_back(
        base::BindOnce(&MessageCenter::NoteGroupLatestSequence, weak_factory_.GetWeakPtr(), group_id, sequence));
    return;
  }
  group_sequences_.Seed(group_id, sequence);
  // A group the plan fetches nothing of, but whose messages from some
  // sequence on are known not stored (an earlier fetch given up, or cut
  // short by a logout or a kill): they are fetched now, up to the latest.
  if (planned_groups_.count(group_id) != 0 || group_holds_.Fetching(group_id)) return;
  group_unstored_.Bound(group_id, sequence);
  if (const std::optional<uint64_t> lowest = group_unstored_.Lowest(group_id)) {
    FetchGroupRange(group_id, *lowest, sequence, GroupMessageSynchronizer::RangeKind::kSynchronization);
  }
}

void MessageCenter::OnGroupMarksLoaded() {
  std::vector<base::OnceClosure> waiting = std::move(waiting_for_group_marks_);
  waiting_for_group_marks_.clear();
  for (base::OnceClosure& call : waiting) std::move(call).Run();
}

void MessageCenter::OnSynchronizeGroupMessage(const std::string&,
                                              const std::vector<std::shared_ptr<im::Message>>& messages,
                                              base::OnceCallback<void(bool all_stored)> stored) {
  if (messages.empty()) return std::move(stored).Run(true);
  // Older first: by sequence (a fetch from a position answers newest
  // first, a range in the order the server chose).
  std::vector<std::shared_ptr<im::Message>> ordered(messages.rbegin(), messages.rend());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
  auto counter = std::make_shared<SettleCounter>(ordered.size(), std::move(stored));
  for (const auto& message : ordered) {
    if (HasGroupSequence(*message)) group_sequences_.Note(message->group_id, message->sequence);
    dispatcher_->Dispatch(message, kMessageSourceGroupSync, base::BindOnce(&SettleCounter::Settle, counter));
  }
}

// ---- Reads ----

void MessageCenter::GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) {
  message_storage_->GetC2CLastMessage(user_id, base::BindOnce(
                                                   [](SharedMessageCallback callback, int code,
                                                      const std::string& text, std::shared_ptr<im::Message> m) {
                                                     std::move(callback).Run(code, text, std::move(m));
                                                   },
                                                   std::move(callback)));
}

void MessageCenter::GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) {
  message_storage_->GetGroupLastMessage(group_id, base::BindOnce(
                                                      [](SharedMessageCallback callback, int code,
                                                         const std::string& text, std::shared_ptr<im::Message> m) {
                                                        std::move(callback).Run(code, text, std::move(m));
                                                      },
                                                      std::move(callback)));
}

void MessageCenter::GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) {
  message_storage_->GetMessageListByKeys(
      keys, base::BindOnce(
                [](LocalMessageListCallback callback, int code, const std::string& text,
                   std::vector<std::shared_ptr<im::Message>> messages) {
                  std::move(callback).Run(code, text, std::move(messages));
                },
                std::move(callback)));
}

// ---- Own jobs ----

void MessageCenter::OnSaveConversationLastMessage(const std::shared_ptr<im::Message>& message) {
  if (!message) {
    NEROVA_LOG(kLogError, "message is null");
    return;
  }
  if (SystemConfig::GetInstance()->GetServerConfigUInt64(kDisableCoalesceKey) != 0) {
    std::unique_ptr<im::Message> copy = message->Clone();
    copy->message_status = kStatusNeedNotified;
    message_storage_->InsertMessage(copy.get(), false);
    return;
  }
  message_storage_->InsertConvsationLastMessage(message.get());
}

void MessageCenter::InsertLocalMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  if (!message) {
    if (callback) std::move(callback).Run(MessageStorage::kInvalidParameter, "invalid message", nullptr);
    return;
  }
  NEROVA_LOG(kLogInfo, "insert local message|message_id:%s|elements:%zu", message->GetMessageUniqueID().c_str(),
             message->message_elements.size());
  std::shared_ptr<im::Message> shared(std::move(message));
  message_storage_->InsertMessage(
      shared.get(), true,
      base::BindOnce(
          [](base::WeakPtr<MessageCenter> center, std::shared_ptr<im::Message> message, OwnedMessageCallback callback,
             int code, const std::string& text) {
            if (callback) std::move(callback).Run(code, code == 0 ? "OK" : text, message->Clone());
            if (code == 0 && center) {
              NotifyCenter::GetInstance()->Post(kConversationMessageEvent, GetConversationKeyOfMessage(message.get()),
                                                static_cast<uint32_t>(kMessageSourceInsertLocal), message);
            }
          },
          weak_factory_.GetWeakPtr(), shared, std::move(callback)));
}

void MessageCenter::UpdateLocalMessageContent(std::unique_ptr<im::Message> message, ResultCallback callback) {
  std::vector<uint8_t> blob;
  if (!message || !MessageStorageCodec().Encode(message.get(), &blob)) {
    if (callback) std::move(callback).Run(MessageStorage::kInvalidParameter, "encode message content failed");
    return;
  }
  base::Value values(base::Value::Type::DICTIONARY);
  values.SetKey("content", base::Value(std::move(blob)));
  message_storage_->UpdateMessage(
      message->GetMessageKey(), std::move(values),
      base::BindOnce(
          [](ResultCallback callback, int code, const std::string& text) {
            if (callback) std::move(callback).Run(code, code == 0 ? "OK" : text);
          },
          std::move(callback)));
}

void MessageCenter::ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                             bool release_space, ResultCallback callback) {
  delete_->ClearLocalHistoryMessage(key, begin_time, end_time, release_space, std::move(callback));
}

void MessageCenter::SetC2CMessageRead(const std::string& user_id, uint64_t read_time, ModuleCallback<> callback) {
  read_report_->SetC2CMessageRead(user_id, read_time, std::move(callback));
}

void MessageCenter::SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence,
                                        ModuleCallback<> callback) {
  read_report_->SetGroupMessageRead(group_id, read_sequence, std::move(callback));
}

void MessageCenter::OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) {
  if (receipts.empty()) return;
  if (auto observer = message_observer_.lock()) observer->OnReceiveC2CReadReceipts(receipts);
}

void MessageCenter::DownloadMessageElement(const im::DownloadParam& param, DownloadProgressCallback progress,
                                           ResultCallback callback) {
  MessageElementDownload::Start(param, std::move(progress), std::move(callback));
}

void MessageCenter::DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                             ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  if (message == nullptr) {
    return std::move(callback).Run(RelayMessageList::kNoRelayElementCode, "no relay element exist", {});
  }
  if (relay_list_ == nullptr) {
    relay_list_ = std::make_unique<RelayMessageList>();
    relay_list_->SetMessageStorage(message_storage_);
  }
  relay_list_->Get(*message, std::move(callback));
}

// ---- Revoke ----

void MessageCenter::RevokeMessage(const im::MessageKey& key, const std::string& reason, ModuleCallback<> callback) {
  revoke_->RevokeMessage(key, reason, std::move(callback));
}

void MessageCenter::SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& records) {
  revoke_->SynchronizeGroupRevokeMessage(records);
}

void MessageCenter::OnReceiveRevokedMessages(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  if (revoked.empty()) return;
  if (auto observer = message_observer_.lock()) observer->OnReceiveMessageRevoked(revoked);
}

// ---- Delete and modify ----

void MessageCenter::DeleteLocalMessage(const im::MessageKey& key, ModuleCallback<> callback) {
  delete_->DeleteLocalMessage(key, std::move(callback));
}

void MessageCenter::DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, ModuleCallback<> callback) {
  delete_->DeleteCloudMessageList(keys, std::move(callback));
}

void MessageCenter::ClearC2CCloudMessage(const std::string& user_id, ModuleCallback<> callback) {
  delete_->ClearC2CCloudMessage(user_id, std::move(callback));
}

void MessageCenter::ClearGroupCloudMessage(const std::string& group_id, ModuleCallback<> callback) {
  delete_->ClearGroupCloudMessage(group_id, std::move(callback));
}

void MessageCenter::ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  modify_->ModifyMessage(std::move(message), std::move(callback));
}

// ---- Local lookups ----

void MessageCenter::QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys,
                                                  ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  query_->QueryLocalMessageByMessageKey(keys, std::move(callback));
}

void MessageCenter::QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                                 ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  query_->QueryLocalMessageByMessageID(message_ids, std::move(callback));
}

void MessageCenter::QueryLocalMessageByMessageLocator(
    const std::vector<im::MessageLocator>& locators,
    ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  query_->QueryLocalMessageByMessageLocator(locators, std::move(callback));
}

// ---- Read receipts ----

void MessageCenter::SendMessageReceipts(const std::vector<im::MessageKey>& keys, ModuleCallback<> callback) {
  read_receipt_->SendMessageReceipts(keys, std::move(callback));
}

void MessageCenter::GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                                            ModuleCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback) {
  read_receipt_->GetGroupMessageReceipts(keys, std::move(callback));
}

void MessageCenter::GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter,
                                               uint64_t next_sequence, uint32_t count,
                                               ModuleCallback<const im::GroupMessageReadMembers&> callback) {
  read_receipt_->GetGroupMessageReadMembers(std::move(message), filter, next_sequence, count, std::move(callback));
}

void MessageCenter::OnReceiveGroupReadReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) {
  if (receipts.empty()) return;
  if (auto observer = message_observer_.lock()) observer->OnReceiveGroupMessageReceipts(receipts);
}

// ---- Translation and speech to text ----

void MessageCenter::TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                                  const std::string& target_language,
                                  ModuleCallback<const std::map<std::string, std::string>&> callback) {
  translate_->TranslateText(texts, source_language, target_language, std::move(callback));
}

void MessageCenter::ConvertVoiceToText(const std::string& url, const std::string& language,
                                       ModuleCallback<const std::string&> callback) {
  voice_recognition_->ConvertVoiceToText(url, language, std::move(callback));
}

// ---- Search (MessageSearch) ----

void MessageCenter::SearchLocalMessage(
    const im::MessageSearchParam& param,
    ModuleCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback) {
  search_->SearchLocalMessage(param, std::move(callback));
}

void MessageCenter::SearchCloudMessage(
    const im::MessageSearchParam& param,
    ModuleCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback) {
  search_->SearchCloudMessage(param, std::move(callback));
}

// ---- Extensions (MessageExtension) and reactions (MessageReaction) ----

void MessageCenter::SetMessageExtensions(std::unique_ptr<im::Message> message,
                                         const std::vector<im::MessageExtensionItem>& extensions,
                                         ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  extension_->SetMessageExtensions(std::move(message), extensions, std::move(callback));
}

void MessageCenter::GetMessageExtensions(std::unique_ptr<im::Message> message,
                                         ModuleCallback<const std::vector<im::MessageExtensionItem>&> callback) {
  extension_->GetMessageExtensions(std::move(message), std::move(callback));
}

void MessageCenter::DeleteMessageExtensions(
    std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
    ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  extension_->DeleteMessageExtensions(std::move(message), keys, std::move(callback));
}

void MessageCenter::AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                       ModuleCallback<> callback) {
  reaction_->AddMessageReaction(std::move(message), reaction_id, std::move(callback));
}

void MessageCenter::RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                          ModuleCallback<> callback) {
  reaction_->RemoveMessageReaction(std::move(message), reaction_id, std::move(callback));
}

void MessageCenter::GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
                                        ModuleCallback<const std::vector<im::MessageReactionResultItem>&> callback) {
  reaction_->GetMessageReactions(keys, max_user_count, std::move(callback));
}

void MessageCenter::GetMessageReactionUserList(
    std::unique_ptr<im::Message> message, const std::string& reaction_id, uint32_t next_sequence, uint32_t count,
    ModuleCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback) {
  reaction_->GetMessageReactionUserList(std::move(message), reaction_id, next_sequence, count, std::move(callback));
}
