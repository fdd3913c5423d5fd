// ConversationStorage: the logged-in user's conversations in the table
// "session" of the main database, and the user's conversation groups (an
// ID -> name map mirrored into the user's key/value store under
// "conversation_group_list"). It is the only component that reads or writes
// those rows: whole-row writes, column updates, deletes, reads by filter
// (paged by the active-time word), by key, by unread state, the unread totals
// by filter, the pinned list, and the activity ordinal that orders the list.
//
// Row format: "type", "sid", "msg_unread", "active_time" (bit 62 pinned, the
// rest an ordinal from GetNextActiveTime), "content" (draft and mentions,
// ConversationContentCodec), "group_latest_seq", "group_readed_seq",
// "group_revoke_time", "c2c_readed_time", "c2c_receipt_time", "group_name",
// "flag" (1 topic, 2 mentions, 4 kept only for a mark, custom data or a
// group), "mark", "custom_info", "group_ids" (|ID| per group, ascending) and
// "last_message_key". Rows with flag&5 set never reach a list or a total.
//
// Threads: every operation and every answer runs on the logic thread; the
// statements run on "db_thread" through Database in the order given. Answers
// are bound to a weak reference, so none arrives after the storage is gone.
// With storage disabled (UserConfig) writes do nothing and reads answer
// (0, "", empty) at once.
//
// Owned (shared) by ConversationManager; the other conversation components
// hold weak references.
#ifndef NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_STORAGE_H_
#define NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_STORAGE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/store/conversation_block_pool.h"
#include "core/conversation/store/key_list_read_task.h"
#include "core/foundation/value/value.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/storage/sql/database_statement.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationRowReader;
class Database;
class DatabaseWriteBatch;
class UserConfig;

class ConversationStorage {
 public:
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using ListCallback = base::OnceCallback<void(int32_t code, const std::string& message, ConversationList list)>;
  using FilterCallback = base::OnceCallback<void(int32_t code, const std::string& message, ConversationList list,
                                                 uint64_t next_sequence, bool is_finished)>;
  using UnreadTotals = std::map<im::ConversationListFilter, uint64_t>;
  using UnreadCountCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const UnreadTotals& totals)>;
  using GroupNamesCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<std::string>& names)>;
  using GroupIDCallback = base::OnceCallback<void(int32_t code, const std::string& message, int64_t group_id)>;
  using ColumnChanges = std::map<im::ConversationKey, base::Value>;

  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kNotFoundCode = 7011;
  static constexpr int32_t kInterruptedCode = 7009;
  // Keys per statement of a key-list read; IDs in the C2C read's IN list.
  static constexpr size_t kKeysPerPage = 50;
  // More excluded IDs than this count the unread totals in memory.
  static constexpr size_t kMaxExcludedIDsInStatement = 50;
  // Custom data longer than this is not stored (the column holds 1024).
  static constexpr size_t kMaxCustomDataSize = 1024;
  // A stored group list above this size is logged (and written all the same).
  static constexpr size_t kMaxGroupListByteSize = 10240;
  // Last-message updates per database task at most.
  static constexpr size_t kLastMessageBatchLimit = 500;
  static const char kGroupListKey[];

  // Null |database| / |user_config|: the process-wide services.
  explicit ConversationStorage(Database* database = nullptr, UserConfig* user_config = nullptr);
  virtual ~ConversationStorage();
  ConversationStorage(const ConversationStorage&) = delete;
  ConversationStorage& operator=(const ConversationStorage&) = delete;

  base::WeakPtr<ConversationStorage> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // ---- Lifecycle ----
  // At login: clears the group map, reads the largest activity ordinal of
  // the table and starts loading the groups. Key-list reads and group
  // requests made since the last Uninit are kept and answered.
  void Init();
  // At logout and shutdown: answers running key-list reads and requests
  // waiting for the group list with kInterruptedCode (later answers of that
  // session are dropped) and clears the groups (the largest ordinal is
  // kept).
  void Uninit();

  // One more than the largest ordinal handed out or found in the table.
  uint64_t GetNextActiveTime();

  // ---- Writes (outcomes are logged only) ----
  // Whole rows: "insert or replace" with |replace|, else "insert or ignore".
  void InsertConversationList(const ConversationList& conversations, bool replace);
  // Column name -> new value per row; "c2c_receipt_time" only ever rises.
  void UpdateConversationList(const ColumnChanges& changes);
  void UpdateConversation(const im::ConversationKey& key, const base::Value& fields);
  // msg_unread, active_time, group_latest_seq and last_message_key of one
  // row: what each received or sent message changes. Updates made while the
  // last one still waits for the database thread join its task.
  void UpdateLastMessage(const im::ConversationKey& key, uint64_t unread, uint64_t active_time,
                         uint64_t group_latest_sequence, std::vector<uint8_t> last_message_key);
  // msg_unread, group_latest_seq, group_readed_seq, c2c_readed_time, content
  // and flag of each conversation.
  void UpdateConversationUnreadInfo(const ConversationList& conversations);
  void DeleteConversationList(const std::vector<im::ConversationKey>& keys);

  // ---- Reads ----
  // The pinned rows of type 1 or 2, in the table's order.
  void GetPinConversationList(ListCallback callback);
  // One page by the filter (its group name is not read: resolve it first
  // with GetConversationGroupID). next_sequence is the active-time word of
  // the last row (0 for none); is_finished when fewer rows than the count
  // came back. A failure answers its code with an empty page.
  void GetConversationListByFilter(const im::ConversationListFilter& filter, FilterCallback callback);
  // The stored rows of |keys| (absent keys are left out), in pages of 50.
  // (6017 "empty keyword_list") for no key. A failed page ends the read with
  // its code and the rows read so far.
  void GetConversationList(const std::vector<im::ConversationKey>& keys, ListCallback callback);
  // Every row of the conversation group, unpaged, rows kept only for their
  // marks, custom data or groups included: what a group's deletion or
  // rename must update, all of it.
  void GetConversationListByGroupID(uint64_t group_id, ListCallback callback);
  // Every visible C2C row with unread messages, and the rows of |user_ids|.
  void GetC2CConversationListWithUnreadMessage(const std::vector<std::string>& user_ids, ListCallback callback);
  // The unread total of each filter (type, mark, group ID and mentions are
  // read) over the visible rows, less the excluded conversations.
  void GetUnreadMessageCount(const std::set<im::ConversationListFilter>& filters,
                             const std::set<std::string>& excluded_group_ids,
                             const std::set<std::string>& excluded_user_ids, UnreadCountCallback callback);

  // ---- Conversation groups ----
  // Names in ascending ID order; waits for the load when it is running.
  void GetConversationGroupList(GroupNamesCallback callback);
  // The smallest ID with that name, or (7011, "", -1); waits for the load.
  void GetConversationGroupID(const std::string& name, GroupIDCallback callback);
  std::string SyncGetConversationGroupName(uint64_t group_id) const;
  int64_t SyncGetConversationGroupID(const std::string& name) const;
  bool HasConversationGroup(uint64_t group_id) const;
  void FreshConversationGroupList(const std::map<uint64_t, std::string>& groups);
  // Keeps an existing entry's name.
  void AddConversationGroup(uint64_t group_id, const std::string& name);
  void RenameConversationGroup(uint64_t group_id, const std::string& name);
  void DeleteConversationGroup(uint64_t group_id);
  void SaveConversationGroupList();

 private:
  bool IsStorageDisabled() const;
  void OnInitMaxActiveTime(int32_t code, const std::string& message, base::Value rows);
  // Whole rows of |query|, each made a conversation on "db_thread" as it is
  // stepped (ConversationRowReader); the answer names their conversation
  // groups from the group map. A failure answers its code and no rows.
  // |expected_rows|: the rows the statement is expected to give at most
  // (its limit), for the reader to prepare its conversations; 0 when not
  // known.
  void ReadConversations(DatabaseStatement query, bool typed_only, ListCallback done, size_t expected_rows = 0);
  void OnReadConversations(ListCallback done, int code, const std::string& message,
                           std::unique_ptr<ConversationRowReader> reader);
  void OnGetConversationListByFilter(uint32_t count, FilterCallback callback, int32_t code,
                                     const std::string& message, ConversationList list);
  void StartKeyListRead(std::deque<im::ConversationKey> keys, ConversationList found, ListCallback callback);
  void InternalGetConversationList(uint32_t task_id);
  void OnGetConversationList(uint32_t task_id, int32_t code, const std::string& message, ConversationList list);
  void OnGetC2CConversationListWithUnreadMessage(std::set<im::ConversationKey> extra_keys, ListCallback callback,
                                                 int32_t code, const std::string& message, ConversationList list);
  void OnGetUnreadMessageCountWithNumber(std::vector<im::ConversationListFilter> filters,
                                         UnreadCountCallback callback, int32_t code, const std::string& message,
                                         base::Value rows);
  void OnGetUnreadMessageCountWithFullInfo(std::vector<im::ConversationListFilter> filters,
                                           std::set<std::string> excluded_group_ids,
                                           std::set<std::string> excluded_user_ids, UnreadCountCallback callback,
                                           int32_t code, const std::string& message, base::Value rows);
  // The database, for every statement but a last-message update: the open
  // batch of those updates is closed first, so that none made after this
  // statement runs before it.
  Database* InOrder();
  // Runs |statements| on the main database; a failure logs |what|.
  void ExecuteLogged(std::vector<DatabaseStatement> statements, const char* what);
  void AppendUpdateStatements(const im::ConversationKey& key, const base::Value& fields,
                              std::vector<DatabaseStatement>* statements) const;
  base::Value BuildRow(const im::Conversation& conversation) const;

  void ResetConversationGroups();
  void LoadConversationGroupList();
  void OnLoadConversationGroupList(int32_t code, const std::string& message, const std::string& value);
  std::vector<std::string> GroupNames() const;
  void AnswerGroupID(const std::string& name, GroupIDCallback callback) const;

  Database* const database_;
  UserConfig* const user_config_;
  // The last-message updates whose task has not started yet (see InOrder).
  std::shared_ptr<DatabaseWriteBatch> last_message_batch_;

  uint64_t max_active_time_ = 1;
  uint32_t task_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<KeyListReadTask>> key_list_tasks_;

  // Default conversations, made while a read runs, for the next whole-row
  // read to fill (at most ConversationBlockPool::kMaxBlocks).
  std::vector<std::shared_ptr<im::Conversation>> ready_conversations_;

  std::map<uint64_t, std::string> groups_;
  bool groups_loaded_ = false;
  std::vector<GroupNamesCallback> group_list_queue_;
  std::map<std::string, std::vector<GroupIDCallback>> group_id_queue_;

  // Binds the answer of the running group-list load only.
  base::WeakPtrFactory<ConversationStorage> group_load_weak_factory_{this};
  base::WeakPtrFactory<ConversationStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_STORAGE_H_
