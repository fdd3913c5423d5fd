// GroupReadSequenceHandler: keeps the login user's read position and ignored
// unread sequences of each group (the groupinfo row and the brief cache) in
// step with the message and conversation code, and reports each change to
// the conversations (event 10008, one record):
//   10017 (group ID, sequence): the read position moves to the sequence;
//     one below the stored position is ignored;
//   10016 (group ID, sequences): these sequences no longer count as unread;
//     those at or below the read position are already read;
//   10025 (group ID to sequence): unread messages were cleared; the
//     positions are stored, with no event (the conversations already know).
//
// Where the brief cache holds a group's read state, the change is checked
// against it and reported in the same turn as the event: the read report
// answers its app right after posting 10017, and the app's next look at the
// conversation must find the new unread count. Otherwise the group's record
// is looked up first (the delegate: table, then server), and when the answer
// comes the cache, if it has learnt the group meanwhile, still wins over the
// record, which may be older than changes made since the lookup began. Each
// accepted change goes to the row and the cache (a group looked up goes in),
// so that changes apply in the order of their events. A lookup that fails
// drops the event, logged.
//
// Owned by the group manager, which passes itself as the delegate, its
// brief cache and its information storage (held weakly); listens between
// OnLogin and OnLogout, and drops at logout the lookups still under way.
// Logic thread only.
#ifndef NEROVA_CORE_GROUP_READ_GROUP_READ_SEQUENCE_HANDLER_H_
#define NEROVA_CORE_GROUP_READ_GROUP_READ_SEQUENCE_HANDLER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/group/info/group_info_storage.h"
#include "core/group/manager/brief_group_info_cache.h"
#include "core/group/read/group_read_sequence_delegate.h"
#include "core/model/group_result/group_info_get_result.h"
#include "platform/base/weak_ptr.h"

class GroupReadSequenceHandler {
 public:
  static constexpr int32_t kGroupUnreadEvent = 10008;
  static constexpr int32_t kIgnoredUnreadSequenceEvent = 10016;
  static constexpr int32_t kReadSequenceEvent = 10017;
  static constexpr int32_t kReadSequenceResetEvent = 10025;

  // |delegate| and |cache| are not owned and must outlive the handler.
  GroupReadSequenceHandler(GroupReadSequenceDelegate* delegate, BriefGroupInfoCache* cache,
                           std::weak_ptr<GroupInfoStorage> storage);
  GroupReadSequenceHandler(const GroupReadSequenceHandler&) = delete;
  GroupReadSequenceHandler& operator=(const GroupReadSequenceHandler&) = delete;
  ~GroupReadSequenceHandler();

  void OnLogin();
  void OnLogout();

  // The event handlers.
  void OnGroupReadSequenceChanged(const std::string& group_id, uint64_t sequence);
  void OnGroupIgnoredUnreadSequenceChanged(const std::string& group_id, const std::set<uint64_t>& sequences);
  void OnResetGroupReadSequence(const std::map<std::string, uint64_t>& sequences);

 private:
  using Results = std::vector<im::GroupInfoGetResult>;

  // A group's read state, and the looked-up record it came from (null when
  // from the cache).
  struct ReadState {
    std::string group_id;
    uint64_t read_sequence = 0;
    std::set<uint64_t> ignored;
    const im::GroupInfo* record = nullptr;
  };

  void LookUp(const std::string& group_id, GroupReadSequenceDelegate::GroupsInfoCallback callback);
  // Fills |state| (whose group ID is set) from the cache, else from
  // |record| when there is one; false when neither has it.
  bool CurrentState(const im::GroupInfoGetResult* record, ReadState* state) const;
  // Keeps the group's new state in the cache.
  void Remember(const ReadState& state, uint64_t read_sequence, std::set<uint64_t> ignored);
  void ApplyReadSequence(const ReadState& state, uint64_t sequence);
  void ApplyIgnoredSequences(const ReadState& state, const std::set<uint64_t>& sequences);
  void HandleGroupReadSequenceChange(std::string group_id, uint64_t sequence, int32_t code, const std::string& message,
                                     const Results& results);
  void HandleGroupIgnoredUnreadSequenceChange(std::string group_id, std::set<uint64_t> sequences, int32_t code,
                                              const std::string& message, const Results& results);
  void ProcessGroupReadSequenceResetNotify(std::map<std::string, uint64_t> sequences, int32_t code,
                                           const std::string& message, const Results& results);
  void Write(const std::string& group_id, uint64_t read_sequence, const std::set<uint64_t>& ignored);
  static void PostUnread(const std::string& group_id, uint64_t latest_sequence, uint64_t read_sequence,
                         size_t ignored_count);

  GroupReadSequenceDelegate* const delegate_;
  BriefGroupInfoCache* const cache_;
  const std::weak_ptr<GroupInfoStorage> storage_;
  bool listening_ = false;
  base::WeakPtrFactory<GroupReadSequenceHandler> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_READ_GROUP_READ_SEQUENCE_HANDLER_H_
