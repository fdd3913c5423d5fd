// GroupSequenceTracker: the highest message sequence of each group seen in
// this session, so that a push whose sequence jumps ahead shows that the
// messages between were lost on the way. Receive answers the range of
// sequences missing before the pushed one, however long; Note moves the
// mark without asking for anything (messages that came by a fetch, or that
// the user sent).
//
// A group's first mark in the session comes from the synchronisation after
// login (Seed: the server's latest sequence then, 0 for a group without
// messages), so that a lost first push is a gap like any other; a group
// the synchronisation did not name gets its mark from its first sequence.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_SEQUENCE_TRACKER_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_SEQUENCE_TRACKER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class GroupSequenceTracker {
 public:
  // Groups tracked at most; beyond it the mark of every group starts over.
  static constexpr size_t kMaxGroups = 10000;

  // The sequences [first, last] of a group that did not arrive.
  struct Gap {
    uint64_t first = 0;
    uint64_t last = 0;
    bool operator==(const Gap& other) const { return first == other.first && last == other.last; }
  };

  std::optional<Gap> Receive(const std::string& group_id, uint64_t sequence);
  void Note(const std::string& group_id, uint64_t sequence);
  // As Note, and 0 counts: the group has no message yet.
  void Seed(const std::string& group_id, uint64_t sequence);
  // The user left the group: a later push of it starts a new mark.
  void Forget(const std::string& group_id) { highest_.erase(group_id); }
  void Clear() { highest_.clear(); }

 private:
  std::unordered_map<std::string, uint64_t> highest_;
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_SEQUENCE_TRACKER_H_
