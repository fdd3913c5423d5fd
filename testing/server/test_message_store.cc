/*
 * Keeps messages in memory: for each user a list of C2C messages in arrival order, and for each
 * group a map ordered by sequence, all behind one mutex. Both parties of a C2C message hold their
 * own copy, so a deletion touches one user's list while a revoke or a modification walks all
 * lists. Entries are never erased from a C2C list, because sync positions and the removal marks
 * are indexes into it. Changes raise generation_, which is what makes a cached unread count stale.
 */
#include "testing/server/test_message_store.h"

#include <algorithm>
#include <iterator>

#include "testing/server/message_bodies.h"

namespace nerova::testing {

void TestMessageStore::AddC2CMessage(const TestMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  c2c_[message.sender_user_id].push_back(message);
  // A message to oneself is stored once; a second copy would be synchronised and counted twice.
  if (message.receiver_user_id != message.sender_user_id) c2c_[message.receiver_user_id].push_back(message);
}

uint64_t TestMessageStore::AddGroupMessage(TestMessage message) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  std::map<uint64_t, TestMessage>& group = groups_[message.group_id];
  uint64_t& latest = group_latest_[message.group_id];
  // Sequence 0 asks for the next number, which is 1 in a new group. Any other value is kept, and a
  // message already stored under it is replaced.
  if (message.sequence == 0) message.sequence = latest + 1;
  // Read out before the move below, since it is still needed as key and result.
  const uint64_t sequence = message.sequence;
  // An explicit lower sequence does not pull the counter back: with latest at 9, storing 5 leaves
  // 9, and the next automatic number is 10.
  latest = std::max(latest, sequence);
  group[sequence] = std::move(message);
  return sequence;
}

// Shared paging loop of the two methods below. It walks the user's list from index and passes the
// entries not removed from sync to take, up to count of them. take runs with mutex_ held, so it
// must not call a public method of the store. Positions count skipped entries too: with entry 1
// removed, index 0 and count 2 deliver entries 0 and 2 and set next to 3.
template <typename Out, typename Take>
std::vector<Out> TestMessageStore::TakeC2CAfter(const std::string& user_id, size_t index, size_t count, size_t* next,
                                                const Take& take) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Out> out;
  auto it = c2c_.find(user_id);
  size_t position = index;
  if (it != c2c_.end()) {
    auto removed = removed_.find(user_id);
    // The inner min keeps the unsigned subtraction from wrapping when index lies past the end; the
    // outer one keeps a huge count from reserving more than is left.
    out.reserve(std::min(count, it->second.size() - std::min(index, it->second.size())));
    for (; position < it->second.size() && out.size() < count; ++position) {
      if (removed != removed_.end() && removed->second.count(position) != 0) continue;
      out.push_back(take(it->second[position]));
    }
  }
  // For an unknown user or an index past the end the loop does not run, and the caller gets its
  // own index back.
  if (next != nullptr) *next = std::max(position, index);
  return out;
}

std::vector<TestMessage> TestMessageStore::C2CMessagesAfter(const std::string& user_id, size_t index, size_t count,
                                                            size_t* next) const {
  return TakeC2CAfter<TestMessage>(user_id, index, count, next, [](const TestMessage& m) { return m; });
}

std::vector<TestMessageStore::C2CPageMessage> TestMessageStore::C2CPageAfter(const std::string& user_id, size_t index,
                                                                            size_t count, size_t* next) const {
  // The page entry is built from the stored message under the lock, which spares copying the whole
  // TestMessage first. The third field tells whether the user sent it.
  return TakeC2CAfter<C2CPageMessage>(user_id, index, count, next, [&user_id](const TestMessage& m) {
    return C2CPageMessage{m.sender_tiny_id, m.receiver_tiny_id, m.sender_user_id == user_id, m.server_time,
                          m.sequence, m.random, MessageBodies::WholeMessage(m)};
  });
}

size_t TestMessageStore::C2CMessageCount(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = c2c_.find(user_id);
  // Counts removed and deleted entries as well, so the result is also the index at which the
  // user's next message will land.
  return it == c2c_.end() ? 0 : it->second.size();
}

// Marks list positions as removed instead of erasing them, so positions handed out earlier stay
// right. Only the paging methods and the unread count look at these marks; C2CConversation and
// FindC2C still see the message.
size_t TestMessageStore::RemoveFromSync(const std::string& user_id, const std::vector<TestMessageKey>& keys) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  auto it = c2c_.find(user_id);
  if (it == c2c_.end()) return 0;
  size_t count = 0;
  std::set<size_t>& removed = removed_[user_id];
  for (const TestMessageKey& key : keys) {
    for (size_t i = 0; i < it->second.size(); ++i) {
      const TestMessage& m = it->second[i];
      // The key carries 32 bits of the sequence, so only the low half of the stored one is
      // compared: 4294967297 matches a key sequence of 1.
      if (m.sender_tiny_id != key.sender_tiny_id || m.receiver_tiny_id != key.receiver_tiny_id ||
          static_cast<uint32_t>(m.sequence) != key.sequence || m.random != key.random || m.group_id != key.group_id) {
        continue;
      }
      // insert reports true only the first time a position is marked. Naming the same message
      // twice, in one call or in two, therefore counts and records it once.
      if (removed.insert(i).second) {
        ++count;
        removed_keys_[user_id].push_back(key);
      }
    }
  }
  return count;
}

void TestMessageStore::ReadC2C(const std::string& user_id, const std::string& peer_user_id, uint32_t time) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  uint32_t& read = c2c_read_[user_id][peer_user_id];
  // The read time only moves forward: after 100, a late report of 90 changes nothing.
  read = std::max(read, time);
}

void TestMessageStore::ReadAllC2C(const std::string& user_id, uint32_t time) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  std::map<std::string, uint32_t>& reads = c2c_read_[user_id];
  auto it = c2c_.find(user_id);
  if (it != c2c_.end()) {
    for (const TestMessage& m : it->second) {
      const std::string& peer = m.sender_user_id == user_id ? m.receiver_user_id : m.sender_user_id;
      // emplace leaves an existing read time alone and enters a peer not seen before with 0, so
      // that the loop below reaches it as well.
      if (!peer.empty()) reads.emplace(peer, 0);
    }
  }
  for (auto& [peer, read] : reads) read = std::max(read, time);
}

uint32_t TestMessageStore::C2CReadTime(const std::string& user_id, const std::string& peer_user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto user = c2c_read_.find(user_id);
  if (user == c2c_read_.end()) return 0;
  auto peer = user->second.find(peer_user_id);
  return peer == user->second.end() ? 0 : peer->second;
}

std::map<uint64_t, TestMessageStore::C2CUnread> TestMessageStore::C2CUnreadByPeer(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every page of a synchronisation asks; the answer stands until the store
  // changes.
  auto cached = unread_cache_.find(user_id);
  // An entry is good only while its generation equals the store's. Raising generation_ in a method
  // that changes messages, marks or read times is what keeps this answer right; a new one must do
  // the same.
  if (cached != unread_cache_.end() && cached->second.first == generation_) return cached->second.second;
  std::map<uint64_t, C2CUnread>& out = unread_cache_[user_id].second;
  // Stamped before the counting is done, which is fine because the lock is held to the end. An
  // empty result for a user without messages is cached too.
  unread_cache_[user_id].first = generation_;
  out.clear();
  auto it = c2c_.find(user_id);
  if (it == c2c_.end()) return out;
  auto removed = removed_.find(user_id);
  auto reads = c2c_read_.find(user_id);
  for (size_t i = 0; i < it->second.size(); ++i) {
    const TestMessage& m = it->second[i];
    if (m.is_group() || m.sender_user_id == user_id) continue;
    // Creates the peer's entry even if nothing turns out unread, so its read time is still
    // reported. The result is keyed by tiny ID and the read times by user ID; the message supplies
    // both.
    C2CUnread& peer = out[m.sender_tiny_id];
    if (reads != c2c_read_.end()) {
      auto read = reads->second.find(m.sender_user_id);
      if (read != reads->second.end()) peer.read_time = read->second;
    }
    if (m.state == TestMessage::kStateDeleted || m.excluded_from_unread_count) continue;
    if (removed != removed_.end() && removed->second.count(i) != 0) continue;
    // A message from the very second of the read time counts as read: with read_time 100,
    // server_time 100 is not counted and 101 is.
    if (m.server_time > peer.read_time) ++peer.count;
  }
  return out;
}

std::vector<TestMessageKey> TestMessageStore::RemovedFromSync(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = removed_keys_.find(user_id);
  return it == removed_keys_.end() ? std::vector<TestMessageKey>() : it->second;
}

std::vector<TestMessage> TestMessageStore::C2CConversation(const std::string& user_id, uint64_t peer_tiny_id) const {
  std::vector<TestMessage> out;
  {
    // The lock covers only the copying; the sort below works on the copies and does not hold up
    // other callers.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = c2c_.find(user_id);
    if (it == c2c_.end()) return out;
    for (const TestMessage& message : it->second) {
      if (message.sender_tiny_id == peer_tiny_id || message.receiver_tiny_id == peer_tiny_id) out.push_back(message);
    }
  }
  // The order the client sorts its pages in (time, then sequence): messages
  // sent within one second may arrive here in another order than their
  // sequences, and a page must end where the client's next one starts.
  std::stable_sort(out.begin(), out.end(), [](const TestMessage& a, const TestMessage& b) {
    // C2C sequences are counted per sender, so two messages of one second may tie; the stable sort
    // then keeps their arrival order.
    return a.server_time != b.server_time ? a.server_time < b.server_time : a.sequence < b.sequence;
  });
  return out;
}

// The caller must hold mutex_. Ranges are stored as first to last; the one examined is that with
// the greatest first not above sequence. With 5 to 8 and 20 to 30 hidden, sequence 8 finds the
// range from 5 and is hidden, 9 finds the same range and is not, and 4 has no range before it.
bool TestMessageStore::HiddenLocked(const std::string& group_id, uint64_t sequence) const {
  auto group = group_hidden_.find(group_id);
  if (group == group_hidden_.end()) return false;
  auto next = group->second.upper_bound(sequence);
  return next != group->second.begin() && std::prev(next)->second >= sequence;
}

// Pages backwards from last, newest first. Hidden messages go to invisible and do not use up
// count: with 1 to 5 stored and 4 hidden, last 5 and count 2 return 5 and 3 and report 4.
std::vector<TestMessage> TestMessageStore::GroupBySequence(const std::string& group_id, uint64_t last,
                                                           uint64_t count, std::vector<uint32_t>* invisible) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TestMessage> out;
  auto it = groups_.find(group_id);
  if (it == groups_.end() || it->second.empty()) return out;
  // 0 means from the newest message still stored. The map is known not to be empty here, so rbegin
  // is valid.
  if (last == 0) last = it->second.rbegin()->first;
  // m stands one past the next candidate, hence the decrement first in the body; comparing with
  // begin before it keeps the iterator in range.
  for (auto m = it->second.upper_bound(last); m != it->second.begin() && out.size() < count;) {
    --m;
    if (HiddenLocked(group_id, m->first)) {
      if (invisible != nullptr) invisible->push_back(static_cast<uint32_t>(m->first));
      continue;
    }
    out.push_back(m->second);
  }
  return out;
}

std::vector<TestMessage> TestMessageStore::GroupByTime(const std::string& group_id, uint32_t begin, uint32_t end,
                                                       bool newer, uint64_t count, uint64_t from_sequence) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TestMessage> out;
  auto it = groups_.find(group_id);
  if (it == groups_.end()) return out;
  // Both time bounds are inclusive. Hidden messages are left out without being reported.
  auto in_range = [&](const TestMessage& m) {
    return m.server_time >= begin && m.server_time <= end && !HiddenLocked(group_id, m.sequence);
  };
  if (newer) {
    for (const auto& [sequence, message] : it->second) {
      if (out.size() >= count) break;
      // from_sequence is the last message the caller already has and is itself excluded: 10
      // continues at 11 here and at 9 in the backward walk below. 0 means no such limit.
      if (from_sequence != 0 && sequence <= from_sequence) continue;
      if (in_range(message)) out.push_back(message);
    }
  } else {
    for (auto m = it->second.rbegin(); m != it->second.rend() && out.size() < count; ++m) {
      if (from_sequence != 0 && m->first >= from_sequence) continue;
      if (in_range(m->second)) out.push_back(m->second);
    }
  }
  return out;
}

std::vector<TestMessage> TestMessageStore::GroupBySequences(const std::string& group_id,
                                                            const std::vector<uint64_t>& sequences,
                                                            std::vector<uint32_t>* invisible) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TestMessage> out;
  auto it = groups_.find(group_id);
  if (it == groups_.end()) return out;
  // The result follows the order asked for, and a sequence named twice comes back twice. One that
  // is not stored is passed over without a trace, unlike a hidden one.
  for (uint64_t sequence : sequences) {
    auto m = it->second.find(sequence);
    if (m == it->second.end()) continue;
    if (HiddenLocked(group_id, sequence)) {
      if (invisible != nullptr) invisible->push_back(static_cast<uint32_t>(sequence));
      continue;
    }
    out.push_back(m->second);
  }
  return out;
}

uint64_t TestMessageStore::GroupLatestSequence(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept apart from the messages, so it does not fall when ExpireGroup drops them, and numbers are
  // not handed out again.
  auto it = group_latest_.find(group_id);
  return it == group_latest_.end() ? 0 : it->second;
}

size_t TestMessageStore::ExpireGroup(const std::string& group_id, uint64_t through) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  if (it == groups_.end()) return 0;
  ++generation_;
  // through is included: of 1 to 5, through 3 erases three messages. They are counted before the
  // erase, which invalidates the iterators to them.
  const auto end = it->second.upper_bound(through);
  const size_t gone = static_cast<size_t>(std::distance(it->second.begin(), end));
  it->second.erase(it->second.begin(), end);
  return gone;
}

void TestMessageStore::HideGroup(const std::string& group_id, uint64_t first, uint64_t last) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  // The messages stay stored, and the group need not exist yet. A reversed range is ignored, and a
  // second range with the same first replaces the earlier one.
  if (first <= last) group_hidden_[group_id][first] = last;
}

uint64_t TestMessageStore::GroupLatestSequenceSentBy(const std::string& group_id,
                                                     const std::string& sender_user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(group_id);
  if (it == groups_.end()) return 0;
  // Walks from the highest sequence down, so the first match is the latest; hidden messages take
  // part.
  for (auto message = it->second.rbegin(); message != it->second.rend(); ++message) {
    if (message->second.sender_user_id == sender_user_id) return message->first;
  }
  return 0;
}

namespace {

// Compares like RemoveFromSync, with the sequence cut to 32 bits, but it rejects group messages
// outright and ignores the key's group_id.
bool SameC2C(const TestMessage& m, const TestMessageKey& key) {
  return !m.is_group() && m.sender_tiny_id == key.sender_tiny_id && m.receiver_tiny_id == key.receiver_tiny_id &&
         static_cast<uint32_t>(m.sequence) == key.sequence && m.random == key.random;
}

// Changes only the state and the revoker's details; the body stays in the stored message.
void MarkRevoked(TestMessage* m, uint64_t revoker_tiny_id, const std::string& revoker_user_id,
                 const std::string& reason) {
  m->state = TestMessage::kStateRevoked;
  m->revoker_tiny_id = revoker_tiny_id;
  m->revoker_user_id = revoker_user_id;
  m->revoke_reason = reason;
}

}  // namespace

bool TestMessageStore::FindC2C(const std::string& user_id, const TestMessageKey& key, TestMessage* message) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = c2c_.find(user_id);
  if (it == c2c_.end()) return false;
  for (const TestMessage& m : it->second) {
    // Gives the first match in arrival order, whatever its state. When nothing matches, message is
    // left untouched.
    if (!SameC2C(m, key)) continue;
    *message = m;
    return true;
  }
  return false;
}

bool TestMessageStore::FindGroup(const std::string& group_id, uint64_t sequence, TestMessage* message) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto group = groups_.find(group_id);
  if (group == groups_.end()) return false;
  auto it = group->second.find(sequence);
  if (it == group->second.end()) return false;
  *message = it->second;
  return true;
}

bool TestMessageStore::FindGroupSend(const std::string& group_id, const std::string& sender_user_id, uint32_t random,
                                     uint32_t client_time, TestMessage* message) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto group = groups_.find(group_id);
  if (group == groups_.end()) return false;
  for (const auto& [sequence, m] : group->second) {
    // For a caller that does not know the sequence. Messages are tried in sequence order, so among
    // several matches the lowest sequence wins.
    if (m.sender_user_id == sender_user_id && m.random == random && m.client_time == client_time) {
      *message = m;
      return true;
    }
  }
  return false;
}

bool TestMessageStore::RevokeC2C(const TestMessageKey& key, uint64_t revoker_tiny_id,
                                 const std::string& revoker_user_id, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  bool found = false;
  // The search goes on after a match, because the other party's list holds a copy that must be
  // marked as well.
  for (auto& [user_id, messages] : c2c_) {
    for (TestMessage& m : messages) {
      if (!SameC2C(m, key)) continue;
      MarkRevoked(&m, revoker_tiny_id, revoker_user_id, reason);
      found = true;
    }
  }
  return found;
}

bool TestMessageStore::RevokeGroup(const std::string& group_id, uint64_t sequence, uint64_t revoker_tiny_id,
                                   const std::string& revoker_user_id, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  auto group = groups_.find(group_id);
  if (group == groups_.end()) return false;
  auto it = group->second.find(sequence);
  if (it == group->second.end()) return false;
  MarkRevoked(&it->second, revoker_tiny_id, revoker_user_id, reason);
  return true;
}

bool TestMessageStore::DeleteC2CFor(const std::string& user_id, const TestMessageKey& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  auto it = c2c_.find(user_id);
  if (it == c2c_.end()) return false;
  bool found = false;
  for (TestMessage& m : it->second) {
    if (!SameC2C(m, key)) continue;
    // Only this user's copy is marked; the peer still sees the message, and the positions in the
    // list do not shift.
    m.state = TestMessage::kStateDeleted;
    found = true;
  }
  return found;
}

size_t TestMessageStore::ClearC2CFor(const std::string& user_id, uint64_t peer_tiny_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  auto it = c2c_.find(user_id);
  if (it == c2c_.end()) return 0;
  size_t count = 0;
  for (TestMessage& m : it->second) {
    if (m.is_group() || (m.sender_tiny_id != peer_tiny_id && m.receiver_tiny_id != peer_tiny_id)) continue;
    // Messages deleted earlier are not counted again, so a second call in a row returns 0.
    if (m.state == TestMessage::kStateDeleted) continue;
    m.state = TestMessage::kStateDeleted;
    ++count;
  }
  return count;
}

bool TestMessageStore::ModifyC2C(const TestMessageKey& key, const std::string& body, TestMessage* modified) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  bool found = false;
  // As in RevokeC2C, both parties' copies are changed. modified receives each changed copy in turn
  // and ends up with the last one; without a match it is not written.
  for (auto& [user_id, messages] : c2c_) {
    for (TestMessage& m : messages) {
      if (!SameC2C(m, key)) continue;
      m.body = body;
      m.modified = true;
      *modified = m;
      found = true;
    }
  }
  return found;
}

bool TestMessageStore::ModifyGroup(const std::string& group_id, uint64_t sequence, const std::string& body,
                                   TestMessage* modified) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  auto group = groups_.find(group_id);
  if (group == groups_.end()) return false;
  auto it = group->second.find(sequence);
  if (it == group->second.end()) return false;
  // A group message exists once, so one change serves all members. The copy for the caller is
  // taken after both fields are set.
  it->second.body = body;
  it->second.modified = true;
  *modified = it->second;
  return true;
}

}  // namespace nerova::testing
