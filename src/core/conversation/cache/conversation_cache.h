// ConversationCache: the logged-in user's conversations in memory and the
// one road by which the conversation components load conversations by key.
// A load is a task in a queue: it takes what the cache holds, reads the
// rest from ConversationStorage, has ConversationInfoSupplement add
// profiles and last messages, caches the result and answers. A key that
// one task reads is not read again by the tasks behind it: they take its
// conversation when the read is done. Small field updates are applied to
// the cached objects and to the queued tasks' results, so no task hands
// out stale data. When the map passes its capacity the least recently used
// half is dropped.
//
// Loads answer in the order they were asked, one conversation at a time: a
// task answers once it has all its conversations and every earlier task
// that shares one of its keys has answered. Tasks of other conversations
// neither wait for it nor hold it up, so a new conversation whose profile
// is fetched from the server (up to the request's deadline) holds back the
// loads of that conversation only. A load the cache answers at once may
// answer before GetConversationList returns.
//
// The queue is bounded (kMaxQueuedTasks): a load beyond it is refused with
// 7008 rather than queued without end.
//
// Logic thread only. Owned (shared) by ConversationManager; other
// components hold weak references.
#ifndef NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_CACHE_H_
#define NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "core/conversation/cache/conversation_cache_delegate.h"
#include "core/conversation/cache/conversation_load_task.h"
#include "core/conversation/notify/conversation_info_change.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/message/message.h"
#include "platform/base/weak_ptr.h"

class C2CUnreadInfo;
class ConversationInfoSupplement;
class ConversationStorage;
class GroupUnreadInfo;
class NotifyCenter;

class ConversationCache {
 public:
  using ConversationList = ConversationLoadTask::ConversationList;
  using ListCallback = ConversationLoadTask::Callback;
  using ConversationCallback = base::OnceCallback<void(const std::shared_ptr<im::Conversation>& conversation)>;
  using ConversationMap = std::map<im::ConversationKey, std::shared_ptr<im::Conversation>>;

  static constexpr size_t kMaxQueuedTasks = 10000;
  static constexpr int32_t kTooFrequentCode = 7008;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr uint32_t kDefaultCapacity = 500;
  static constexpr uint32_t kDefaultCapacityWithoutStorage = 2000;

  // |notify_center| null: the process-wide bus.
  explicit ConversationCache(NotifyCenter* notify_center = nullptr);
  virtual ~ConversationCache();
  ConversationCache(const ConversationCache&) = delete;
  ConversationCache& operator=(const ConversationCache&) = delete;

  void SetDelegate(ConversationCacheDelegate* delegate) { delegate_ = delegate; }
  void SetConversationInfoSupplement(std::weak_ptr<ConversationInfoSupplement> supplement) {
    info_supplement_ = std::move(supplement);
  }
  void SetConversationStorage(std::weak_ptr<ConversationStorage> storage) { storage_ = std::move(storage); }

  // Reads the capacity and listens to 10023 (the capacity is read again),
  // 10014, 10015 and 10036 (profile and group changes, applied like the
  // field updates below). Uninit stops listening, empties the map, drops the
  // reads under way and answers every queued task with 7009 "interrupt by
  // uninit"; a load asked meanwhile (from one of those answers) is answered
  // so too.
  void Init();
  void Uninit();

  // Loads |keys| (duplicates collapse; invalid keys yield empty
  // conversations that are never cached). The callback, when given, gets
  // the shared objects themselves; it may run before this returns.
  void GetConversationList(const std::vector<im::ConversationKey>& keys, ListCallback callback);
  // The one conversation of |key|, or a new empty one carrying the key.
  void GetConversation(const im::ConversationKey& key, ConversationCallback callback);
  // The cached conversations of |keys|; stamps nothing, loads nothing.
  ConversationMap GetCachedConversationList(const std::vector<im::ConversationKey>& keys) const;

  // Field updates: applied to the cached conversation of the key and to
  // the queued tasks' conversations of that key.
  void UpdateLastMessage(const std::shared_ptr<im::Message>& message);
  void UpdateC2CUnreadInfo(const C2CUnreadInfo& info);
  void UpdateGroupUnreadInfo(const GroupUnreadInfo& info);
  void UpdateC2CReceiptTime(const im::ConversationKey& key, uint64_t time);
  void UpdateGroupRevokeTime(const im::ConversationKey& key, uint64_t time);
  void UpdateConversationMark(const im::ConversationKey& key, uint64_t mark);
  void UpdateConversationCustomData(const im::ConversationKey& key, const std::string& data);
  void UpdateConversationGroup(const im::ConversationKey& key, const std::set<uint64_t>& group_ids,
                               const std::set<std::string>& group_names);
  // Inserts uncached conversations (the objects themselves) and copies the
  // data of cached ones into the cached objects; then shrinks.
  void UpdateConversationList(const ConversationList& conversations);
  // Drops the keys' entries; queued tasks keep theirs.
  void RemoveConversationList(const std::vector<im::ConversationKey>& keys);

  size_t size() const { return entries_.size(); }
  uint32_t capacity() const { return capacity_; }
  void set_capacity_for_testing(uint32_t capacity) { capacity_ = capacity; }
  // The most tasks the queue holds (kMaxQueuedTasks); tests lower it to
  // reach the limit without queueing ten thousand loads.
  size_t max_queued_tasks() const { return max_queued_tasks_; }
  void set_max_queued_tasks_for_testing(size_t max) { max_queued_tasks_ = max; }

 private:
  using TaskPtr = std::shared_ptr<ConversationLoadTask>;
  struct Entry {
    std::shared_ptr<im::Conversation> conversation;
    uint64_t stamp = 0;
  };

  void ReadCapacity();
  void StopListening();
  void OnUserProfileChanged(const ConversationInfoChange::UserProfileChanges& changes, bool flag);
  void OnGroupInfoChanged(const ConversationInfoChange::GroupInfoChanges& changes);
  void OnGroupNameCards(const ConversationInfoChange::GroupNameCards& name_cards);
  void ExecuteTask(TaskPtr task);
  // Takes the task's keys that are cached; reads those that no other task
  // reads, and waits for the others.
  void Load(const TaskPtr& task);
  void OnRead(TaskPtr task, std::vector<im::ConversationKey> keys, int32_t code, const std::string& message,
              ConversationList conversations);
  void OnSupplied(TaskPtr task, std::vector<im::ConversationKey> keys, int32_t code, const std::string& message,
                  ConversationList conversations);
  // The read of |keys| by |task| is over: the tasks that waited for them
  // take the conversations it found, and read the keys it did not find.
  void EndRead(const TaskPtr& task, const std::vector<im::ConversationKey>& keys,
               const ConversationList& conversations);
  // The task ends with |code| (a collaborator is missing).
  void Fail(const TaskPtr& task, const std::vector<im::ConversationKey>& keys, int32_t code,
            const std::string& message);
  // Answers, in order, the queued tasks whose turn has come.
  void AnswerReady();
  // Whether no other task waiting to be answered asks for one of |task|'s
  // keys.
  bool AsksAlone(const ConversationLoadTask& task) const;
  void Answer(const TaskPtr& task);
  void ShrinkCache();
  // Applies |change| to every copy of |key|: the cached one, those of the
  // queued tasks, and those that a queued task has yet to read, once read
  // (|change| is kept until then, so it holds its values, not references).
  void ForEachCopy(const im::ConversationKey& key, const ConversationLoadTask::Change& change);

  NotifyCenter* const notify_center_;
  ConversationCacheDelegate* delegate_ = nullptr;
  std::weak_ptr<ConversationInfoSupplement> info_supplement_;
  std::weak_ptr<ConversationStorage> storage_;
  bool listening_ = false;
  // The tasks not answered yet, in the order they were asked.
  std::list<TaskPtr> queue_;
  size_t max_queued_tasks_ = kMaxQueuedTasks;
  // How many tasks of |queue_| (and the one being answered) ask for each
  // key: a task whose keys count only itself answers at once.
  std::map<im::ConversationKey, size_t> askers_;
  // The keys being read (or their information supplied) by some task.
  std::set<im::ConversationKey> reading_;
  // The tasks that wait for another task's read of a key.
  std::map<im::ConversationKey, std::vector<std::weak_ptr<ConversationLoadTask>>> waiting_;
  // AnswerReady's loop is under way; |answer_again_|: a task may have
  // become ready meanwhile.
  bool answering_ = false;
  bool answer_again_ = false;
  // Uninit is answering the queued tasks.
  bool stopping_ = false;
  uint32_t capacity_ = 0;
  std::map<im::ConversationKey, Entry> entries_;

  base::WeakPtrFactory<ConversationCache> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_CACHE_H_
