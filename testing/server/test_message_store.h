// TestMessageStore: the messages of the test service's world, in memory.
// Each user has a store of the C2C messages sent and received, in arrival
// order (an index that synchronisation cookies count); each group has its
// messages by sequence.
//
//   store.AddC2CMessage(message);            // into sender's and receiver's
//   uint64_t seq = store.AddGroupMessage(m); // the group's next sequence
//   store.C2CMessagesAfter("alice", 0, 20, &next);
//
// Thread-safe: every method may be called from any thread.
#ifndef NEROVA_TESTING_SERVER_TEST_MESSAGE_STORE_H_
#define NEROVA_TESTING_SERVER_TEST_MESSAGE_STORE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/server/test_message.h"

namespace nerova::testing {

class TestMessageStore {
 public:
  // Stored for the sender and, when it is another user, the receiver (by
  // user ID).
  void AddC2CMessage(const TestMessage& message);
  // A sequence of 0 becomes the group's next one (the latest plus 1); the
  // sequence stored is returned. A later message with a known sequence
  // replaces the stored one.
  uint64_t AddGroupMessage(TestMessage message);

  // |user_id|'s C2C messages from position |index| on (0 is the first), at
  // most |count|, those taken out by RemoveFromSync skipped; |next| becomes the position after the last one returned.
  std::vector<TestMessage> C2CMessagesAfter(const std::string& user_id, size_t index, size_t count,
                                            size_t* next) const;
  size_t C2CMessageCount(const std::string& user_id) const;
  // One message of a synchronisation page: its whole form as the service
  // delivers it (MessageBodies::WholeMessage) and what the page's peer
  // records take from it.
  struct C2CPageMessage {
    uint64_t sender_tiny_id = 0;
    uint64_t receiver_tiny_id = 0;
    // |user_id| sent it.
    bool sent = false;
    uint32_t server_time = 0;
    uint64_t sequence = 0;
    uint32_t random = 0;
    std::string whole;
  };
  // The messages C2CMessagesAfter gives, in their whole form, encoded under
  // the lock straight from the stored messages (a page copies none).
  std::vector<C2CPageMessage> C2CPageAfter(const std::string& user_id, size_t index, size_t count,
                                           size_t* next) const;
  // Takes the messages of |user_id| that match a key out of the user's
  // synchronisation (C2CMessagesAfter skips them; positions stay, so
  // cookies keep counting the same). Matches sender and receiver tiny ID,
  // the low 32 bits of the sequence, the random and the group ID. Returns
  // how many were taken out now.
  size_t RemoveFromSync(const std::string& user_id, const std::vector<TestMessageKey>& keys);
  // The keys taken out of |user_id|'s synchronisation, in order.
  std::vector<TestMessageKey> RemovedFromSync(const std::string& user_id) const;
  // The messages between |user_id| and the peer, oldest first (server time,
  // then sequence, then arrival).
  std::vector<TestMessage> C2CConversation(const std::string& user_id, uint64_t peer_tiny_id) const;

  // Read positions of C2C conversations: the time (seconds) up to which
  // |user_id| has read what |peer_user_id| sent. ReadC2C never moves one
  // back; ReadAllC2C moves every conversation of the user up to |time|.
  void ReadC2C(const std::string& user_id, const std::string& peer_user_id, uint32_t time);
  void ReadAllC2C(const std::string& user_id, uint32_t time);
  // 0 when the user never read the conversation.
  uint32_t C2CReadTime(const std::string& user_id, const std::string& peer_user_id) const;
  // What a peer left unread for |user_id|: the messages the peer sent after
  // the user's read time, leaving out those deleted by the user, taken out
  // of the synchronisation or excluded from the unread count. One entry per
  // peer the user has a message from, by the peer's tiny ID.
  struct C2CUnread {
    uint32_t read_time = 0;
    uint32_t count = 0;
  };
  std::map<uint64_t, C2CUnread> C2CUnreadByPeer(const std::string& user_id) const;

  // The newest |count| messages at or below |last|, newest first; |last| 0
  // is the latest sequence. |invisible| (may be null) receives the hidden
  // sequences passed on the way, which are not counted.
  std::vector<TestMessage> GroupBySequence(const std::string& group_id, uint64_t last, uint64_t count,
                                           std::vector<uint32_t>* invisible = nullptr) const;
  // Messages whose server time lies in [begin, end]: the oldest |count|
  // after |from_sequence| (ascending) when |newer|, else the newest |count|
  // before it (descending); a from sequence of 0 does not bound.
  std::vector<TestMessage> GroupByTime(const std::string& group_id, uint32_t begin, uint32_t end, bool newer,
                                       uint64_t count, uint64_t from_sequence) const;
  // The stored ones of |sequences|, in the given order; the hidden ones go
  // to |invisible| (may be null) instead.
  std::vector<TestMessage> GroupBySequences(const std::string& group_id, const std::vector<uint64_t>& sequences,
                                            std::vector<uint32_t>* invisible = nullptr) const;
  // The group's latest sequence (messages that expired count too).
  uint64_t GroupLatestSequence(const std::string& group_id) const;
  // The group's messages at or below |through| are gone, as a server drops
  // history past its keeping time: no fetch finds them, and the group's
  // sequences go on after its latest. Answers how many went.
  size_t ExpireGroup(const std::string& group_id, uint64_t through);
  // The group's messages [first, last] are answered as invisible: listed by
  // sequence in a fetch's invisible sequences, never as messages.
  void HideGroup(const std::string& group_id, uint64_t first, uint64_t last);
  // The sequence of the newest message |sender_user_id| sent to the group (0
  // if none): a member has read the group up to what it sent itself.
  uint64_t GroupLatestSequenceSentBy(const std::string& group_id, const std::string& sender_user_id) const;

  // The stored C2C message of |key| (sender and receiver tiny ID, the low
  // 32 bits of the sequence, the random), as |user_id| keeps it; false when
  // there is none.
  bool FindC2C(const std::string& user_id, const TestMessageKey& key, TestMessage* message) const;
  bool FindGroup(const std::string& group_id, uint64_t sequence, TestMessage* message) const;
  // The group message |sender_user_id| sent with |random| and |client_time|
  // (what names one send of a group message); false when there is none.
  bool FindGroupSend(const std::string& group_id, const std::string& sender_user_id, uint32_t random,
                     uint32_t client_time, TestMessage* message) const;
  // Marks the message of |key| revoked (state, revoker, reason) in the
  // stores of its sender and receiver; false when neither holds it.
  bool RevokeC2C(const TestMessageKey& key, uint64_t revoker_tiny_id, const std::string& revoker_user_id,
                 const std::string& reason);
  bool RevokeGroup(const std::string& group_id, uint64_t sequence, uint64_t revoker_tiny_id,
                   const std::string& revoker_user_id, const std::string& reason);

  // Marks |user_id|'s own copy of the C2C message of |key| deleted (the
  // peer's copy stays); false when the user holds none.
  bool DeleteC2CFor(const std::string& user_id, const TestMessageKey& key);
  // Marks every message of |user_id|'s copy of the conversation with the
  // peer deleted; returns how many were not deleted yet.
  size_t ClearC2CFor(const std::string& user_id, uint64_t peer_tiny_id);
  // Gives the message of |key| (both copies) or of the group sequence the
  // new |body|, marked modified; |modified| receives the new form. False
  // when it is not stored.
  bool ModifyC2C(const TestMessageKey& key, const std::string& body, TestMessage* modified);
  bool ModifyGroup(const std::string& group_id, uint64_t sequence, const std::string& body, TestMessage* modified);

 private:
  // |take| of each of |user_id|'s C2C messages that C2CMessagesAfter lists,
  // under the lock.
  bool HiddenLocked(const std::string& group_id, uint64_t sequence) const;
  template <typename Out, typename Take>
  std::vector<Out> TakeC2CAfter(const std::string& user_id, size_t index, size_t count, size_t* next,
                                const Take& take) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<TestMessage>> c2c_;               // guarded by mutex_
  // Positions in c2c_ taken out of the synchronisation, and their keys.
  std::map<std::string, std::set<size_t>> removed_;                   // guarded by mutex_
  std::map<std::string, std::vector<TestMessageKey>> removed_keys_;   // guarded by mutex_
  std::map<std::string, std::map<uint64_t, TestMessage>> groups_;     // guarded by mutex_
  // Each group's latest sequence, expired messages included.
  std::map<std::string, uint64_t> group_latest_;                      // guarded by mutex_
  // Each group's hidden sequences: first -> last.
  std::map<std::string, std::map<uint64_t, uint64_t>> group_hidden_;  // guarded by mutex_
  // User ID -> peer user ID -> read time.
  std::map<std::string, std::map<std::string, uint32_t>> c2c_read_;   // guarded by mutex_
  // Raised by every change; C2CUnreadByPeer's answers of the generation
  // they were counted in.
  uint64_t generation_ = 0;                                            // guarded by mutex_
  mutable std::map<std::string, std::pair<uint64_t, std::map<uint64_t, C2CUnread>>> unread_cache_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_MESSAGE_STORE_H_
