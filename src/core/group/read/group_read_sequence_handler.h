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
// The group's current record is looked up first (the delegate: table, then
// server); a lookup that fails drops the event, logged.
//
// Owned by the group manager, which passes itself as the delegate, its
// brief cache and its information storage (held weakly); listens between
// OnLogin and OnLogout. Logic thread only.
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

  void LookUp(const std::string& group_id, GroupReadSequenceDelegate::GroupsInfoCallback callback);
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
