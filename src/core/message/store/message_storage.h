// MessageStorage: the only component that reads and writes the table
// "message" of the user's message database: stores received, sent and
// imported messages and conversations' last messages, updates single
// columns for the message features, deletes and clears history, and answers
// every read (single messages, key lists, history pages, last messages,
// local search and its totals, unread numbers, the side columns of read
// receipts, extensions and reactions).
//
// Every statement binds its values and runs on "db_thread" through the
// Database service against the message database; the answers come back on
// the logic thread, bound to a weak reference of this object (answers that
// arrive after it is gone are dropped with their callbacks, and so are the
// pending batched reads).
//
// Inserts made during one task of the logic thread are written together,
// one statement per column set, when the task ends (or before any other
// statement of this storage is queued, so statements keep their order). A
// burst of single inserts over many tasks (pushes, one per task) is queued
// every kRowsPerWrite rows, at the start of an insert call, so the database
// thread writes while the later rows are still converted. Existence checks
// made during one task are read together the same way (kKeysPerBatch keys a
// statement) and answered together in one task, in the order of the calls.
//
// Writes take an optional completion: null keeps them fire-and-forget (a
// failure is only logged). Reads answer their callback exactly once; a null
// callback makes a read do nothing. With storage disabled by the app
// (UserConfig::IsStorageDisabled) writes do nothing and reads answer
// (0, "", empty) at once.
//
// Created by the message center, shared by shared_ptr; every other
// component holds a weak reference. Logic thread only.
#ifndef NEROVA_CORE_MESSAGE_STORE_MESSAGE_STORAGE_H_
#define NEROVA_CORE_MESSAGE_STORE_MESSAGE_STORAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/message/store/get_message_list_task.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/message/message_locator.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class Database;
class MessageRowReader;

class MessageStorage {
 public:
  // Answer codes beside the database's own (0 "succ", 7010).
  static constexpr int kInvalidParameter = 6017;
  static constexpr int kNotFound = 7011;
  // Keys per statement of a batched read.
  static constexpr size_t kKeysPerBatch = 50;
  // Pending rows that are queued before the next insert call adds its own.
  static constexpr size_t kRowsPerWrite = 1024;

  using MessagePtr = std::shared_ptr<im::Message>;
  using Messages = std::vector<MessagePtr>;
  using WriteCallback = base::OnceCallback<void(int code, const std::string& message)>;
  using ExistCallback = base::OnceCallback<void(int code, const std::string& message, bool exists)>;
  using MessageCallback = base::OnceCallback<void(int code, const std::string& message, MessagePtr)>;
  using MessageListCallback = GetMessageListTask::Callback;
  using SearchCallback =
      base::OnceCallback<void(int code, const std::string& message, std::vector<im::MessageSearchResultItem>)>;
  using CountCallback = base::OnceCallback<void(int code, const std::string& message, uint64_t count)>;
  using ReadMembersCallback =
      base::OnceCallback<void(int code, const std::string& message, MessageStorageCodec::ReadMemberList read,
                              MessageStorageCodec::ReadMemberList unread)>;
  using ExtensionCallback = base::OnceCallback<void(int code, const std::string& message, uint32_t sequence,
                                                    std::vector<im::MessageExtensionItem>)>;
  using ReactionCallback =
      base::OnceCallback<void(int code, const std::string& message, std::vector<im::MessageReactionItem>)>;
  using ReactionResultCallback =
      base::OnceCallback<void(int code, const std::string& message, std::vector<im::MessageReactionResultItem>)>;
  // Where the storage learns the logged-in user's ID (the receiver of
  // received C2C rows) and the server time of the current login.
  using SelfUserIDSource = std::string (*)();
  using LoginTimeSource = uint64_t (*)();

  // |database| null: Database::GetInstance().
  explicit MessageStorage(Database* database = nullptr);
  MessageStorage(const MessageStorage&) = delete;
  MessageStorage& operator=(const MessageStorage&) = delete;
  ~MessageStorage();

  // Nothing to do at login: the database is opened by the login. At logout
  // (and at a switch to another user) the rows and existence checks that
  // wait for the end of the task are queued now, as requests of the session
  // that ends: queued by the task at the end, they would be the next
  // session's (see Database), and run on the next user's files.
  void Init() {}
  void Uninit() { FlushInserts(); }

  // For tests and benchmarks: who the user is and when the login happened.
  void SetSelfUserIDSource(SelfUserIDSource source) { self_user_id_ = source; }
  void SetLoginTimeSource(LoginTimeSource source) { login_time_ = source; }

  // ---- Writes ----

  // Stores one message row; a null message does nothing. |replace| updates
  // the message columns of an existing row with the same unique key (type,
  // sid, seq, rand, time, is_self) and keeps its side columns (read
  // members, extensions, reactions, group receipt counts) and its id;
  // without it an existing row stays as it is. One message keeps one row:
  // a C2C row found by sender sequence, random and client time under
  // another server time moves to this one first, and so does the row a send
  // wrote (SettleSentMessage). A content blob that cannot be encoded stores
  // nothing and answers 6017. With Durability::kOnDisk |done| hears once
  // the rows are on disk (both stores commit after them, as CommitWrites),
  // so a process killed afterwards keeps them; rows queued together share
  // that commit. Rows queued together are still each message's own: one
  // that fails fails only its call (a call of several messages fails when
  // any of them does), and the others are written and answered so; only a
  // failure that loses the whole transaction fails them all, and so does,
  // with Durability::kOnDisk, a commit that lost writes.
  enum class Durability { kWritten, kOnDisk };
  void InsertMessage(im::Message* message, bool replace, WriteCallback done = {},
                     Durability durability = Durability::kWritten);
  void InsertMessage(const std::vector<im::Message*>& messages, bool replace, WriteCallback done = {},
                     Durability durability = Durability::kWritten);
  // Stores the last message the conversation list delivered (status 7, or
  // 8 when revoked) unless its row exists; a revoked one marks an existing
  // row revoked (6) when it was sent or received, and leaves a locally
  // deleted row deleted.
  void InsertConvsationLastMessage(im::Message* message, WriteCallback done = {});
  void DeleteMessage(const im::MessageKey& key, WriteCallback done = {});
  // Status 4; the row stays.
  void MarkMessageAsDeleted(const im::MessageKey& key, WriteCallback done = {});
  // Sets the columns of |values| (a dictionary, column name to value).
  void UpdateMessage(const im::MessageKey& key, base::Value values, WriteCallback done = {});
  // As UpdateMessage, but a row the user deleted meanwhile (status 4) is
  // left as it is: a late result must not bring it back.
  void UpdateMessageUnlessDeleted(const im::MessageKey& key, base::Value values, WriteCallback done = {});
  // Applies |set_clause| (the caller's constant text, for example
  // "flag = flag | ?") with |set_values| bound to its placeholders to the
  // row of every key. These two answer an empty key list at once with
  // (0, "").
  void UpdateMessageList(const std::vector<im::MessageKey>& keys, const std::string& set_clause,
                         base::Value set_values, WriteCallback done = {});
  void UpdateMessageReadReceipt(const std::vector<im::MessageKey>& keys, bool read, WriteCallback done = {});
  // The rows of |keys| stored as delivered or revoked (status 2, 6) become
  // rows of messages not yet announced (7, 8, as a conversation's last
  // message is kept): an existence check no longer finds them, so the next
  // copy of each is stored over its row and announced, while reads show
  // them as before. Other rows are left as they are. Queued after every
  // insert made before it.
  void MarkMessagesNotAnnounced(const std::vector<im::MessageKey>& keys, WriteCallback done = {});
  // Stores the read and unread counts of each group message. The row is
  // found by group, sequence and, from the message ID, client time and
  // random; an entry with neither a sequence nor a readable message ID is
  // skipped.
  void UpdateGroupMessageReadReceipt(const std::vector<im::GroupMessageReceiptInfo>& receipts,
                                     WriteCallback done = {});
  // One row per message the user sent. While a message is sending (or
  // after its send failed) its row holds the client time in "time" and, for
  // a group, a guessed sequence; a copy that comes back from the server
  // (synchronisation, cloud history, conversation list) carries the server
  // time and sequence. Every insert of such a copy, and this call, first
  // moves that row onto the copy's key with the copy's status, so the copy
  // lands on the row instead of beside it. The row is found by conversation,
  // direction, client time and random; a row already settled is never
  // touched, and a stale
  // "sending" twin of a row that already holds the server key is removed.
  // |sent| without a server time, or not sent by the user, does nothing.
  void SettleSentMessage(const im::Message& sent, WriteCallback done = {});
  // Status 3 for the row of |key| if it is still sending (1); a row that
  // settled meanwhile stays as it is.
  void MarkSendingMessageFailed(const im::MessageKey& key, WriteCallback done = {});
  // Commits every write queued so far; |done| hears once they are on disk
  // (a process killed afterwards keeps them).
  void CommitWrites(WriteCallback done);
  // Deletes the rows of one conversation (type 1 or 2, ID not empty) whose
  // time lies in [begin_time, end_time] (0: open end); then, with
  // |release_space|, compacts the message database. Another conversation
  // clears nothing and answers 6017.
  void ClearLocalHistoryMessage(const im::ConversationKey& conversation, uint64_t begin_time, uint64_t end_time,
                                bool release_space, WriteCallback done = {});

  // ---- Reads ----

  // Rows stored only as a conversation's last message do not count. Read
  // with the other checks of the task once it ends (or before the next
  // statement of this storage).
  void IsMessageExist(const im::MessageKey& key, ExistCallback callback);
  void GetMessage(const im::MessageKey& key, MessageCallback callback);
  // Batched reads, 50 keys per statement. The messages come in row order
  // per batch; a key without a row adds nothing; a failed batch answers its
  // error with no messages.
  void GetMessageListByKeys(const std::vector<im::MessageKey>& keys, MessageListCallback callback);
  void GetMessageListByMessageIDKeys(const std::vector<im::MessageKey>& keys, MessageListCallback callback);
  void GetMessageListByLocators(const std::vector<im::MessageLocator>& locators, MessageListCallback callback);
  // One page after the option's position (or from the newest or oldest
  // end), older pages newest first. (7011, "not found") for an empty page.
  void GetC2CHistoryMessageList(const std::string& peer, const im::MessageListGetOption& option,
                                MessageListCallback callback);
  void GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                  MessageListCallback callback);
  void GetGroupHistoryMessageListBySequences(const std::string& group_id, const std::vector<uint64_t>& sequences,
                                             MessageListCallback callback);
  void GetC2CLastMessage(const std::string& peer, MessageCallback callback);
  void GetGroupLastMessage(const std::string& group_id, MessageCallback callback);
  // Rows the user sent that are still "sending" (status 1) and were made
  // at or before |up_to_client_time| (the login): sends a killed or crashed
  // process left behind. Oldest first, at most |limit|; they read back as
  // every older sending row does (status 3, no server time).
  void GetUnsettledSentMessages(uint64_t up_to_client_time, size_t limit, MessageListCallback callback);
  void GetMessageListBySearchKey(const im::MessageSearchParam& param, SearchCallback callback);
  void GetTotalCountBySearchKey(const im::MessageSearchParam& param, CountCallback callback);
  // Received messages of |peer| after |after_time| that count as unread:
  // not excluded from the count, not deleted, not revoked.
  void GetC2CUnreadNumber(const std::string& peer, uint64_t after_time, CountCallback callback);
  void GetGroupMessageReadMembers(const std::string& group_id, uint64_t sequence, ReadMembersCallback callback);
  void GetMessageExtensionList(const im::MessageKey& key, ExtensionCallback callback);
  void GetMessageReactions(const im::MessageKey& key, ReactionCallback callback);
  void GetReactionListForMultipleMessage(const std::vector<im::MessageKey>& keys, uint32_t user_limit,
                                         ReactionResultCallback callback);

  // For tests: batched reads still pending.
  size_t pending_task_count() const { return tasks_.size(); }
  base::WeakPtr<MessageStorage> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  // Rows waiting for the end of the task: one batch per run of inserts with
  // the same statement.
  struct InsertBatch {
    // One of the statements of RowInsertStatement or of the row merges:
    // constants, made once and never destroyed, which the database thread
    // reads in place.
    const std::string* statement = nullptr;
    base::Value rows{base::Value::Type::LIST};
  };
  struct PendingInsertDone {
    WriteCallback done;
    bool encode_failed = false;
    bool on_disk = false;
    // The units (one per message) of the call's rows: the call is answered
    // as written only when each of them was.
    std::vector<size_t> units;
  };

  // The database for a new statement: pending inserts are queued first.
  Database* database();
  Database* target_database() const;
  // The posted end of a task's inserts and existence checks.
  void FlushInserts();
  // Queues the pending existence checks now: one statement per
  // kKeysPerBatch keys, every answer given in one task once the last
  // statement has answered.
  void WritePendingChecks();
  // Queues the pending rows now (the posted flush, if any, stays posted).
  void WritePendingInserts();
  void OnInsertsWritten(std::vector<PendingInsertDone> dones, int code, const std::string& message,
                        const std::vector<bool>& written);
  bool StorageDisabled() const;
  std::string SelfUserID() const;
  MessagePtr RowToMessage(const base::Value& row) const;
  // A reader for one read of whole rows, with the login as this thread
  // sees it now.
  std::unique_ptr<MessageRowReader> NewRowReader() const;
  Messages RowsToMessages(const base::Value& rows) const;

  // Runs one bound statement (logged as |name| on failure).
  void RunWrite(const char* name, const std::string& sql, base::Value values, WriteCallback done);
  void UpdateRow(const im::MessageKey& key, bool skip_deleted, base::Value values, WriteCallback done);
  void OnWriteDone(std::string name, WriteCallback done, int code, const std::string& message);
  // Queues, ahead of the insert of |message|, what puts the row it already
  // has under another key (the sender's row, settled; a C2C row under
  // another server time) under its key now.
  void QueueRowMerge(const im::Message& message, size_t unit);
  // Adds |row| to the pending batch of |statement| (a new batch when the
  // last one runs another statement). The rows of one message share its
  // |unit|: each message is written or fails on its own, and a message
  // whose row failed runs none of its later rows.
  void QueueRow(const std::string* statement, base::Value row, size_t unit);
  // Statement of the upsert (or "insert or ignore") of rows with |columns|.
  static std::string InsertStatement(const std::vector<std::string>& columns, bool replace);
  // InsertStatement of the row columns of |message_type|, made once.
  static const std::string& RowInsertStatement(int32_t message_type, bool replace);

  void StartListTask(uint32_t kind, std::vector<im::MessageKey> keys, MessageListCallback callback);
  void InternalGetMessageList(uint32_t task_id);
  void HandleGetMessageList(uint32_t task_id, int code, const std::string& message,
                            std::unique_ptr<MessageRowReader> reader);
  // Reads of whole rows (|name|: a constant, for the log) go through a
  // MessageRowReader: the messages are built on the database thread.
  void RunPageQuery(const char* name, const std::string& sql, base::Value values, MessageListCallback callback);
  void HandleDatabaseResponseWithMessageList(const char* name, MessageListCallback callback, int code,
                                             const std::string& message, std::unique_ptr<MessageRowReader> reader);
  void RunMessageQuery(const char* name, const std::string& sql, base::Value values, MessageCallback callback);
  void HandleDatabaseResponseWithMessage(const char* name, MessageCallback callback, int code,
                                         const std::string& message, std::unique_ptr<MessageRowReader> reader);
  void HandleMessageListResponseForSearch(bool by_conversation, SearchCallback callback, int code,
                                          const std::string& message, base::Value rows);
  void HandleReactionListForMultipleMessageResponse(uint32_t user_limit, ReactionResultCallback callback, int code,
                                                    const std::string& message, base::Value rows);

  Database* const database_;
  MessageStorageCodec codec_;
  SelfUserIDSource self_user_id_;
  LoginTimeSource login_time_;
  // An existence check waiting for the end of the task.
  struct PendingExistCheck {
    im::MessageKey key;
    ExistCallback callback;
  };
  // Checks made during the task; while any waits no insert is pending (an
  // insert queues them first, a check queues the inserts first), so the
  // statements keep the order of the calls.
  std::vector<PendingExistCheck> pending_checks_;
  std::vector<InsertBatch> pending_inserts_;
  std::vector<PendingInsertDone> pending_insert_dones_;
  // The unit of each pending row, in order, and the units handed out.
  std::vector<size_t> pending_row_units_;
  size_t pending_unit_count_ = 0;
  size_t pending_row_count_ = 0;
  bool flush_posted_ = false;
  uint32_t last_task_id_ = 0;
  std::map<uint32_t, std::unique_ptr<GetMessageListTask>> tasks_;
  base::WeakPtrFactory<MessageStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_STORE_MESSAGE_STORAGE_H_
