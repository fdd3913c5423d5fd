// C2CReadReceiptCache: answers at once, on any thread, whether a message
// has been read by the login user (IsMessageSelfRead) and whether an own
// C2C message has been read by its peer (IsMessagePeerRead). It copies the
// read positions of the conversations that other components load, keeps
// the peer's receipt time when a read receipt arrives (event 10007) and
// stays within its capacity ("message_read_info_cache_count_max", 500 when
// 0 or absent) by dropping the least recently used entries down to half.
//
// Read positions and receipt times only move forward here: a late or
// repeated receipt never lowers what is known, so a message once shown as
// read by the peer stays read.
//
// The two questions run on the callers' threads; everything else runs on
// the logic thread. The map and the access counter are guarded by mutex_.
// Owned by ConversationManager; its collaborators are weak references
// handed over at Init.
#ifndef NEROVA_CORE_CONVERSATION_RECEIPT_C2C_READ_RECEIPT_CACHE_H_
#define NEROVA_CORE_CONVERSATION_RECEIPT_C2C_READ_RECEIPT_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/conversation/receipt/message_read_info.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/message/message_key.h"
#include "platform/base/weak_ptr.h"

class ConversationCache;
class ConversationEventNotifier;
class ConversationStorage;
class NotifyCenter;

class C2CReadReceiptCache {
 public:
  static constexpr int32_t kReceiptEvent = 10007;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;
  static constexpr uint32_t kDefaultCapacity = 500;
  static constexpr char kCapacityKey[] = "message_read_info_cache_count_max";

  explicit C2CReadReceiptCache(NotifyCenter* notify_center = nullptr);
  virtual ~C2CReadReceiptCache();
  C2CReadReceiptCache(const C2CReadReceiptCache&) = delete;
  C2CReadReceiptCache& operator=(const C2CReadReceiptCache&) = delete;

  void Init(std::weak_ptr<ConversationCache> cache, std::weak_ptr<ConversationEventNotifier> notifier,
            std::weak_ptr<ConversationStorage> storage);
  // Stops listening and forgets every entry.
  void Uninit();

  // Adds an entry per conversation or raises the one there (values never
  // go down here), then shrinks to the capacity.
  void UpdateConversationList(const std::vector<std::shared_ptr<im::Conversation>>& conversations);
  // The post-login C2C records: the read time of each peer that has an
  // entry is raised to the record's.
  void UpdateC2CReadTime(const std::vector<C2CUnreadInfo>& infos);

  // Any thread. A message the user sent counts as self-read; otherwise
  // false when the conversation has no entry.
  bool IsMessageSelfRead(const im::MessageKey& key);
  // Any thread. A message the user did not send counts as peer-read; an
  // own group message is read once its conversation has an entry.
  bool IsMessagePeerRead(const im::MessageKey& key);

  // Event 10007: the peer has read up to |receipt_time|.
  void OnUpdateC2CReceiptTime(const std::string& user_id, uint64_t receipt_time);

  size_t size_for_testing() const;
  void set_capacity_for_testing(uint32_t capacity);
  uint32_t capacity() const;

 private:
  // (conversation type, peer or group ID). The map is ordered by type, then
  // ID bytes, and looked up without building a key text or copying the ID:
  // the questions come for every message the app is shown.
  using ReadInfoKey = std::pair<int32_t, std::string>;
  using KeyView = std::pair<int32_t, std::string_view>;
  struct KeyLess {
    using is_transparent = void;
    static KeyView View(const ReadInfoKey& key) { return {key.first, key.second}; }
    static KeyView View(const KeyView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return View(a) < View(b);
    }
  };

  void ReadCapacity();
  // Requires mutex_.
  void ShrinkLocked();
  // Requires mutex_. The entry of the message's conversation, with a new
  // access stamp; null when there is none.
  MessageReadInfo* FindLocked(const im::MessageKey& key);

  NotifyCenter* notify_center_;
  std::weak_ptr<ConversationCache> conversation_cache_;
  std::weak_ptr<ConversationEventNotifier> conversation_event_notifier_;
  std::weak_ptr<ConversationStorage> conversation_storage_;
  bool listening_ = false;

  mutable std::mutex mutex_;
  uint32_t capacity_ = kDefaultCapacity;               // guarded by mutex_
  uint64_t access_counter_ = 0;                        // guarded by mutex_
  std::map<ReadInfoKey, MessageReadInfo, KeyLess> map_;  // guarded by mutex_

  base::WeakPtrFactory<C2CReadReceiptCache> weak_factory_{this};
};

#endif  // NEROVA_CORE_CONVERSATION_RECEIPT_C2C_READ_RECEIPT_CACHE_H_
