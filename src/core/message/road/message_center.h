// MessageCenter: the root of the messaging module, the engine's
// MessageModule. It creates, owns and wires the message components (the
// storage and the repeat checker it shares between them, the receiver, the
// dispatcher, the C2C and group synchronisers, the sender, the C2C and
// group history lists, the read report, the revoke, the delete, the modify,
// the local lookups, the read receipts, translation and speech to text, the
// search, the extensions and the reactions),
// receives what they report
// through their delegate interfaces and routes every received or
// synchronised message into the dispatcher with its MessageSource. It
// decides when an incremental C2C synchronisation may run, forwards the
// engine's message calls, stores the conversations' last messages that the
// conversation synchronisation hands over, and inserts and updates local
// messages. A group push whose sequence jumps past the last one seen has
// the messages between fetched at once (GroupSequenceTracker), and so has a
// pushed message whose row could not be written (C2C: by a synchronisation).
// The group messages a fetch is to bring stay known until their rows are
// written (GroupUnstoredRanges, kept in the message database): a fetch
// given up after its retries, or cut short by a logout or a killed
// process, is made again by the next synchronisation after login, from the
// lowest of them up to the group's latest message.
//
// Pushed C2C messages wait while a C2C synchronisation runs, and from login
// until the login's synchronisation has answered: they are dispatched once
// the run's messages are, so that a message the run brings (sent before a
// pushed one, or while the user was away) is not announced after it; at
// most kReleasedPushesPerTurn in a turn of the logic thread, the later
// pushes behind them.
// Online-only ones (typing, signalling) go at once: no run brings them.
// Pushed group messages wait likewise (GroupPushHolds): from login until
// the synchronisation has planned its group fetches, and, per group, while
// a fetch of the group's messages is under way, until it has stored what
// it brought or been given up; a push that shows a gap waits for the gap's
// fetch. Fetched messages are dispatched by sequence, older first, also
// across the fetches of a group (the synchroniser joins them: the login's
// fetch of the newest and a reconnection's of all the missed ones go
// oldest first). At most GroupPushHolds::kMaxHeld pushes wait in memory:
// the rest is known not stored, kept in the database, and fetched once the
// group's held pushes have gone; so is what a fetch did not reach (given
// up, or ended by a long stretch without messages), by the next
// synchronisation. When the user leaves a group (10012), its
// fetches end, what was known not stored of it is forgotten, and its held
// pushes go.
//
// C2C messages missed on the way (a push that did not decode, a cut
// connection) come back through the C2C synchronisation from the stored
// cookie, so no wish for one is dropped: one made while a run is under way
// or before the full synchronisation of the connection has answered starts
// one more run after it, and a run that failed is run again after a
// backoff (kFirstSyncRetryDelay, doubling up to kMaxSyncRetryDelay, at most
// kMaxSyncRetries times in a row) while the user stays logged in.
//
// Created by the engine through EngineModuleFactory (see
// MessageModuleFactory) and kept for the engine's life; Init at each login,
// Uninit at logout and shutdown. Logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_CENTER_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_CENTER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/module/message_module.h"
#include "core/engine/module/module_callbacks.h"
#include "core/foundation/thread/turn_budget.h"
#include "core/message/extension/message_extension.h"
#include "core/message/history/c2c_history_message_delegate.h"
#include "core/message/history/group_history_message_delegate.h"
#include "core/message/longpoll/message_long_polling_delegate.h"
#include "core/message/reaction/message_reaction.h"
#include "core/message/road/group_push_holds.h"
#include "core/message/read/message_read_report_delegate.h"
#include "core/message/receipt/message_read_receipt_delegate.h"
#include "core/message/revoke/message_revoke_delegate.h"
#include "core/message/road/message_receiver_delegate.h"
#include "core/message/sync/c2c_message_synchronizer_delegate.h"
#include "core/message/sync/group_message_synchronizer_delegate.h"
#include "core/message/sync/group_message_synchronizer.h"
#include "core/message/sync/group_sequence_tracker.h"
#include "core/message/sync/group_unstored_ranges.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/time.h"
#include "platform/base/weak_ptr.h"

class C2CHistoryMessage;
class C2CMessageSynchronizer;
class Database;
class GroupHistoryMessage;
class MessageDelete;
class MessageDispatcher;
class MessageLongPolling;
class MessageModify;
class MessageQuery;
class MessageReadReport;
class MessageReadReceipt;
class MessageTranslate;
class MessageVoiceRecognition;
class MessageRevoke;
class MessageSearch;
class MessageReceiver;
class MessageSender;
class SentMessageSettler;
class MessageStorage;
class RelayMessageList;
class RepeatMessageChecker;

class MessageCenter : public MessageModule,
                      public MessageReceiverDelegate,
                      public C2CMessageSynchronizerDelegate,
                      public GroupMessageSynchronizerDelegate,
                      public C2CHistoryMessageDelegate,
                      public GroupHistoryMessageDelegate,
                      public MessageReadReportDelegate,
                      public MessageRevokeDelegate,
                      public MessageReadReceiptDelegate,
                      public MessageLongPollingDelegate {
 public:
  static constexpr int32_t kNetworkChangedEvent = 10001;
  static constexpr int32_t kC2CUnreadEvent = 10006;
  static constexpr int32_t kConversationLastMessageEvent = 10010;
  static constexpr int32_t kConversationMessageEvent = 10004;
  // A chat room was joined (group ID, long-polling key, start sequence) or
  // a group left (group ID): its long polling starts or stops.
  static constexpr int32_t kLongPollingStartEvent = 10011;
  static constexpr int32_t kGroupLeftEvent = 10012;
  static constexpr char kDisableCoalesceKey[] = "disable_sqlite_coalesce_function";

  // |database| null: the process's Database (benchmarks hand in their own).
  explicit MessageCenter(Database* database = nullptr);
  MessageCenter(const MessageCenter&) = delete;
  MessageCenter& operator=(const MessageCenter&) = delete;
  ~MessageCenter() override;

  // ---- MessageModule ----
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) override;
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) override;
  void SetBriefGroupInfoProvider(BriefGroupInfoProvider* provider) override;
  void SetConversationProvider(ConversationProvider* provider) override;
  void SetBriefGroupMemberInfoProvider(BriefGroupMemberInfoProvider* provider) override;
  void Init() override;
  void Uninit() override;
  // Sets full_sync_finished when it answers, whatever the code.
  void SynchronizeC2CMessage(C2CUnreadInfoCallback callback) override;
  void SynchronizeGroupMessage(const std::string& group_id, uint32_t count, uint32_t time_period,
                               uint64_t latest_sequence) override;
  void NoteGroupLatestSequence(const std::string& group_id, uint64_t sequence) override;
  void GroupSynchronizationPlanned() override;
  void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) override;
  void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) override;
  void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) override;

  // ---- The center's own jobs; each answers with the database's result ----
  // Stores |message| (insert or replace), answers (code, text, a copy) once
  // the row is written, then posts 10004 with source 3 when it was stored.
  void InsertLocalMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;
  // Writes the message's content column; answers once written.
  void UpdateLocalMessageContent(std::unique_ptr<im::Message> message, ResultCallback callback) override;
  // Deletes the conversation's stored messages in [begin, end] (0: open
  // end), compacting afterwards with |release_space| (MessageDelete);
  // answers once done, with the database's result.
  void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                bool release_space, ResultCallback callback) override;
  // The app's clear releases the freed space afterwards.
  void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                ResultCallback callback) override;

  // ---- History: a page merged from storage and the cloud ----
  // Answers once; a request still under way at logout answers 7009.
  void GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) override;
  void GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                  ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) override;

  // ---- Sending: the MessageSender ----
  // The message provider's send (no upload progress).
  void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;
  void SendMessageWithProgress(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                               OwnedMessageCallback callback) override;
  void CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback) override;

  // ---- Merged messages: the list a merged message stands for (RelayMessageList) ----
  void DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) override;

  // ---- Media: one element's file from the object store (MessageElementDownload) ----
  void DownloadMessageElement(const im::DownloadParam& param, DownloadProgressCallback progress,
                              ResultCallback callback) override;

  // ---- MessageReceiverDelegate ----
  void OnReceiveS2CMessage(bool need_sync, const std::vector<std::shared_ptr<im::Message>>& messages) override;
  // ---- C2CMessageSynchronizerDelegate ----
  void OnSynchronizeC2CMessage(const std::vector<std::shared_ptr<im::Message>>& messages,
                               base::OnceCallback<void(bool all_stored)> stored) override;
  void OnSynchronizeC2CMessageFinish(bool success) override;
  // ---- GroupMessageSynchronizerDelegate ----
  void OnSynchronizeGroupMessage(const std::string& group_id,
                                 const std::vector<std::shared_ptr<im::Message>>& messages,
                                 base::OnceCallback<void(bool all_stored)> stored) override;

  // ---- C2CHistoryMessageDelegate, GroupHistoryMessageDelegate ----
  void OnGetC2CCloudMessage(const std::vector<std::shared_ptr<im::Message>>& messages) override;
  void OnGetGroupCloudMessage(const std::vector<std::shared_ptr<im::Message>>& messages) override;

  // Marking conversations read (MessageReadReport).
  void SetC2CMessageRead(const std::string& user_id, uint64_t read_time, ModuleCallback<> callback) override;
  void SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence, ModuleCallback<> callback) override;
  // ---- MessageReadReportDelegate ----
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) override;

  // ---- Revoke (MessageRevoke) ----
  void RevokeMessage(const im::MessageKey& key, const std::string& reason, ModuleCallback<> callback) override;
  void SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& records) override;
  // ---- MessageRevokeDelegate: a non-empty map reaches the app ----
  void OnReceiveRevokedMessages(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) override;

  // ---- Delete (MessageDelete) and modify (MessageModify) ----
  void DeleteLocalMessage(const im::MessageKey& key, ModuleCallback<> callback) override;
  void DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, ModuleCallback<> callback) override;
  void ClearC2CCloudMessage(const std::string& user_id, ModuleCallback<> callback) override;
  void ClearGroupCloudMessage(const std::string& group_id, ModuleCallback<> callback) override;
  // Also the message provider's modification (signaling).
  void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;

  // ---- Local lookups (MessageQuery) ----
  void QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys,
                                     ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) override;
  void QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                    ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) override;
  void QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators,
                                         ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) override;

  // ---- Read receipts (MessageReadReceipt) ----
  void SendMessageReceipts(const std::vector<im::MessageKey>& keys, ModuleCallback<> callback) override;
  void GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                               ModuleCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback) override;
  void GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter, uint64_t next_sequence,
                                  uint32_t count, ModuleCallback<const im::GroupMessageReadMembers&> callback) override;
  // ---- MessageReadReceiptDelegate (its C2C half is the read report's) ----
  void OnReceiveGroupReadReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) override;

  // ---- Translation and speech to text ----
  void TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                     const std::string& target_language,
                     ModuleCallback<const std::map<std::string, std::string>&> callback) override;
  void ConvertVoiceToText(const std::string& url, const std::string& language,
                          ModuleCallback<const std::string&> callback) override;

  // ---- Search, local and cloud (MessageSearch) ----
  void SearchLocalMessage(const im::MessageSearchParam& param,
                          ModuleCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback) override;
  void SearchCloudMessage(
      const im::MessageSearchParam& param,
      ModuleCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback) override;
  // ---- Extensions (MessageExtension) and reactions (MessageReaction) ----
  void SetMessageExtensions(std::unique_ptr<im::Message> message,
                            const std::vector<im::MessageExtensionItem>& extensions,
                            ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback) override;
  void GetMessageExtensions(std::unique_ptr<im::Message> message,
                            ModuleCallback<const std::vector<im::MessageExtensionItem>&> callback) override;
  void DeleteMessageExtensions(std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
                               ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback) override;
  void AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                          ModuleCallback<> callback) override;
  void RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                             ModuleCallback<> callback) override;
  void GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
                           ModuleCallback<const std::vector<im::MessageReactionResultItem>&> callback) override;
  void GetMessageReactionUserList(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                  uint32_t next_sequence, uint32_t count,
                                  ModuleCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback) override;

  // ---- MessageLongPollingDelegate: dispatched in order as polled messages ----
  void OnReceiveLongPollingMessages(const std::vector<std::shared_ptr<im::Message>>& messages) override;
  void OnReceiveLongPollingBroadcastMessages(const std::vector<std::shared_ptr<im::Message>>& messages) override;

  // For tests.
  MessageLongPolling* long_polling() const { return long_polling_.get(); }
  MessageReadReceipt* read_receipt() const { return read_receipt_.get(); }
  static constexpr base::TimeDelta kFirstSyncRetryDelay = base::TimeDelta::FromSeconds(1);
  static constexpr base::TimeDelta kMaxSyncRetryDelay = base::TimeDelta::FromSeconds(30);
  static constexpr uint32_t kMaxSyncRetries = 8;
  // Held C2C pushes dispatched in one turn when they go.
  static constexpr size_t kReleasedPushesPerTurn = 100;

  bool full_sync_finished() const { return full_sync_finished_; }
  uint32_t pending_increase_sync_count() const { return pending_increase_sync_count_; }
  std::shared_ptr<MessageStorage> storage() const { return message_storage_; }
  bool c2c_synchronizer_running() const;
  MessageSender* sender() const { return sender_.get(); }
  // Group pushes waiting in memory, and C2C ones.
  size_t held_group_pushes() const { return group_holds_.held(); }
  size_t held_c2c_pushes() const { return held_pushes_.size(); }

 private:
  void StartIncreaseSynchronize();
  void DispatchPush(const std::shared_ptr<im::Message>& message);
  // A C2C synchronisation runs, or the login's has not answered yet.
  bool WaitsForC2CSynchronization() const;
  // Whether a pushed C2C message waits: for a synchronisation, or behind
  // the held ones that go.
  bool HoldsC2CPushes() const;
  // Dispatches the held pushes, in the order they came, unless they still
  // wait; a slice a turn.
  void ReleaseHeldPushes();
  // A pushed message is through; one whose row could not be written is
  // fetched again.
  void OnPushSettled(const std::shared_ptr<im::Message>& message, bool stored);
  // A pushed message of a group conversation: dispatched, or held while
  // its group waits.
  void ReceiveGroupPush(std::shared_ptr<im::Message> message);
  // Moves the group's sequence mark to a pushed message and dispatches it,
  // unless it shows a gap: then the gap is fetched and false answered (the
  // push is to wait for it).
  bool DispatchGroupPush(const std::shared_ptr<im::Message>& message);
  // Fetches the group's messages [first, last], known from now on as not
  // stored until their rows are written; its pushes wait until the fetch
  // ends. Each page is tried |tries| times.
  void FetchGroupRange(const std::string& group_id, uint64_t first, uint64_t last,
                       GroupMessageSynchronizer::RangeKind kind,
                       uint32_t tries = GroupMessageSynchronizer::kMaxRetries);
  // A push of a waiting group that the holds had no room for.
  void SpillGroupPush(const std::shared_ptr<im::Message>& message);
  // Fetches the group's pushes that were not held, the newest of them
  // |spilled|.
  void FetchSpilledPushes(const std::string& group_id, uint64_t spilled);
  // The user left the group (10012); ForgetGroup once the marks are read.
  void OnGroupLeft(const std::string& group_id);
  void ForgetGroup(const std::string& group_id);
  // A fetch of the group has ended (stored what it asked for, or given up).
  void OnGroupFetchEnded(const std::string& group_id, bool complete);
  // The login's plan waits for the marks of earlier sessions: runs its
  // calls that came before them.
  void OnGroupMarksLoaded();
  // Dispatches the group's held pushes that may go, oldest first.
  void ReleaseGroupPushes(const std::string& group_id);
  // After a failed run: the next try, later.
  void ScheduleSynchronizeRetry();
  void OnIncreaseSynchronized(int32_t code, const std::string& message, const std::vector<C2CUnreadInfo>& infos);
  void OnNetworkChanged(bool connected);
  void OnSaveConversationLastMessage(const std::shared_ptr<im::Message>& message);

  std::weak_ptr<im::IMMessageObserver> message_observer_;
  std::shared_ptr<MessageStorage> message_storage_;
  std::shared_ptr<RepeatMessageChecker> repeat_message_checker_;
  std::unique_ptr<MessageReceiver> receiver_;
  std::unique_ptr<MessageDispatcher> dispatcher_;
  std::unique_ptr<C2CMessageSynchronizer> c2c_synchronizer_;
  std::unique_ptr<GroupMessageSynchronizer> group_synchronizer_;
  GroupSequenceTracker group_sequences_;
  GroupPushHolds group_holds_;
  GroupUnstoredRanges group_unstored_;
  // The synchronisation's calls that came before the group marks were
  // read, in order.
  std::vector<base::OnceClosure> waiting_for_group_marks_;
  // The groups the synchronisation under way fetches by count.
  std::set<std::string> planned_groups_;
  std::unique_ptr<MessageSender> sender_;
  // Settles, after the login's synchronisation, the sends an earlier run
  // left "sending".
  std::unique_ptr<SentMessageSettler> sent_settler_;
  std::unique_ptr<C2CHistoryMessage> c2c_history_;
  std::unique_ptr<GroupHistoryMessage> group_history_;
  std::unique_ptr<MessageReadReport> read_report_;
  std::unique_ptr<MessageRevoke> revoke_;
  std::unique_ptr<MessageQuery> query_;
  std::unique_ptr<RelayMessageList> relay_list_;
  std::unique_ptr<MessageReadReceipt> read_receipt_;
  std::unique_ptr<MessageTranslate> translate_;
  std::unique_ptr<MessageVoiceRecognition> voice_recognition_;
  std::unique_ptr<MessageDelete> delete_;
  std::unique_ptr<MessageModify> modify_;
  std::unique_ptr<MessageSearch> search_;
  std::unique_ptr<MessageExtension> extension_ = std::make_unique<MessageExtension>();
  std::unique_ptr<MessageReaction> reaction_ = std::make_unique<MessageReaction>();
  std::unique_ptr<MessageLongPolling> long_polling_;
  bool full_sync_finished_ = false;
  // The login's C2C synchronisation has answered (reconnections leave it).
  bool login_sync_answered_ = false;
  // Pushed C2C messages waiting for the synchronisation, oldest first.
  std::deque<std::shared_ptr<im::Message>> held_pushes_;
  TurnBudget release_budget_{kReleasedPushesPerTurn};
  uint32_t pending_increase_sync_count_ = 0;
  // Failed C2C runs since the last that went through, and the timer of the
  // next try.
  uint32_t sync_failures_ = 0;
  base::OneShotTimer sync_retry_timer_;
  bool listening_ = false;
  base::WeakPtrFactory<MessageCenter> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_CENTER_H_
