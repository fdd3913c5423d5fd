// GroupUnstoredRanges: the message sequences of each group that the client
// knows it has not stored: the messages a fetch is to bring (missed while
// away, a gap the pushes showed, a pushed message whose row failed). A
// range is known from the moment it is added until its messages are
// stored, whatever happens in between: a fetch that fails, one given up
// after its retries, a logout, a killed process. Each group with a known
// range keeps a mark in the message database (GroupSequenceMarkStorage):
// the sequence up to which every message of the group is stored, that is
// its lowest unstored sequence minus one. The mark moves down as soon as a
// range below it is added, and up only once the rows of the range below it
// were written, so a mark on disk never claims a message that is not.
//
// At login Load reads the marks of earlier sessions: each becomes a range
// from the mark on whose end is not known yet (kOpenEnd) until the
// synchronisation learns the group's latest sequence (Bound). Ranges added
// before the marks are in write no mark until then (a mark written over one
// not read yet could claim what the earlier session did not store).
//
//   ranges.Add(group, 12, 40);           // mark 11 written
//   ...  ranges.Stored(group, 12, 40);   // the rows are in: mark removed
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_UNSTORED_RANGES_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_UNSTORED_RANGES_H_

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/message/store/group_sequence_mark_storage.h"
#include "core/message/sync/sequence_set.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class GroupUnstoredRanges {
 public:
  // The end of a range loaded from a mark, before it is bounded.
  static constexpr uint64_t kOpenEnd = std::numeric_limits<uint64_t>::max();

  explicit GroupUnstoredRanges(std::unique_ptr<GroupSequenceMarkStorage> storage);
  GroupUnstoredRanges(const GroupUnstoredRanges&) = delete;
  GroupUnstoredRanges& operator=(const GroupUnstoredRanges&) = delete;
  ~GroupUnstoredRanges();

  // Reads the stored marks into open ranges (added to those already
  // known); |loaded| runs once, on the logic thread, when they are in (a
  // failed read adds none).
  void Load(base::OnceClosure loaded);
  bool loaded() const { return loaded_; }

  // The group's lowest unstored sequence; nullopt when none is known.
  std::optional<uint64_t> Lowest(const std::string& group_id) const;
  // The sequences [first, last] of the group are not stored.
  void Add(const std::string& group_id, uint64_t first, uint64_t last);
  // The group has no message above |latest|: its ranges end there at most.
  void Bound(const std::string& group_id, uint64_t latest);
  // The messages [first, last] of the group that the server holds are
  // stored: those sequences are known no more.
  void Stored(const std::string& group_id, uint64_t first, uint64_t last);
  // The user left the group: its ranges go, and its mark with them, so
  // that a later member of it fetches nothing of the time between.
  void Forget(const std::string& group_id);
  // Forgets every range (logout); the marks stay on disk for the next
  // session of the user. Load is needed again.
  void Clear();

 private:
  void OnLoaded(base::OnceClosure loaded, int code, const std::string& message, GroupSequenceMarkStorage::Marks marks);
  // Writes the group's mark when its lowest range has moved.
  void UpdateMark(const std::string& group_id);

  std::unique_ptr<GroupSequenceMarkStorage> storage_;
  // The unstored sequences of each group that has some.
  std::map<std::string, SequenceSet> ranges_;
  // The marks as written (or loaded), by group.
  std::map<std::string, uint64_t> marks_;
  // Groups left before the marks were read: their marks are not taken.
  std::set<std::string> forgotten_;
  bool loaded_ = false;
  base::WeakPtrFactory<GroupUnstoredRanges> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_UNSTORED_RANGES_H_
