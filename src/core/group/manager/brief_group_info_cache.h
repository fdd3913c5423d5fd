// BriefGroupInfoCache: the group manager's bounded cache of brief group
// information, which answers the message and conversation code's group
// questions without a table or server round trip. Each hit refreshes the
// entry's last use; when a store overflows the limit, the least recently
// used entries go until half the limit remains.
//
// Beside the brief record, an entry may hold the login user's ignored unread
// sequences themselves (the record has only their count), so that a read
// position can be moved from memory alone, in the same turn as the event
// that moves it (see ReadState).
//
// Owned by the group manager; logic thread only.
#ifndef NEROVA_CORE_GROUP_MANAGER_BRIEF_GROUP_INFO_CACHE_H_
#define NEROVA_CORE_GROUP_MANAGER_BRIEF_GROUP_INFO_CACHE_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/record/brief_group_info.h"
#include "core/model/group/group_info.h"

class BriefGroupInfoCache {
 public:
  static constexpr uint32_t kDefaultLimit = 200;

  // The brief record of a group's information.
  static BriefGroupInfo FromGroupInfo(const std::string& group_id, const im::GroupInfo& info);

  // Copies the cached entries of |group_ids| into |found| (stamping them
  // with |now|) and returns the IDs that are not cached, in request order.
  std::vector<std::string> Lookup(const std::vector<std::string>& group_ids, uint64_t now,
                                  std::map<std::string, BriefGroupInfo>* found);
  // Stores |infos| used at |now| (replacing entries) and trims.
  void Store(const std::map<std::string, BriefGroupInfo>& infos, uint64_t now);
  // Stores the brief record of each group's information with its ignored
  // unread sequences, used at |now|, and trims. An entry whose read state
  // is known keeps it unless the record's read sequence is ahead: the
  // record may have been read before the position last moved.
  void StoreGroupInfos(const std::map<std::string, im::GroupInfo>& infos, uint64_t now);
  // Overwrites what a joined-list refresh carries of the groups cached; a
  // known read state stays as in StoreGroupInfos.
  void Refresh(const im::GroupInfo& info);
  void Erase(const std::string& group_id) { entries_.erase(group_id); }
  void Clear() { entries_.clear(); }
  // 0 gives the default.
  void SetLimit(uint32_t limit) { limit_ = limit == 0 ? kDefaultLimit : limit; }
  uint32_t limit() const { return limit_; }
  size_t size() const { return entries_.size(); }
  bool Contains(const std::string& group_id) const { return entries_.count(group_id) != 0; }
  // The cached entry, for changes the server reports; null when not cached.
  BriefGroupInfo* Find(const std::string& group_id) {
    auto found = entries_.find(group_id);
    return found == entries_.end() ? nullptr : &found->second.info;
  }

  // The login user's read sequence and ignored unread sequences of a cached
  // group. False when the group is not cached or its ignored sequences are
  // not known here (only their count, from a brief record stored alone).
  bool ReadState(const std::string& group_id, uint64_t* read_sequence, std::set<uint64_t>* ignored) const;
  // Sets the read state of a cached group (record and sequences); does
  // nothing for a group not cached.
  void SetReadState(const std::string& group_id, uint64_t read_sequence, std::set<uint64_t> ignored);

 private:
  struct Entry {
    uint64_t last_use = 0;
    BriefGroupInfo info;
    // Known when their number is the record's count (always so for none).
    std::set<uint64_t> ignored_unread_sequence;
  };

  // Gives |replacement| the cached read state of |group_id| when that is
  // known and not behind the replacement's.
  void KeepNewerReadState(const std::string& group_id, Entry* replacement) const;

  uint32_t limit_ = kDefaultLimit;
  std::map<std::string, Entry> entries_;
};

#endif  // NEROVA_CORE_GROUP_MANAGER_BRIEF_GROUP_INFO_CACHE_H_
